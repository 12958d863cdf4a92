/*
 * Checks that without a backend port writes are harmless and reads give all bits set, 0xFF or
 * 0xFFFF, and that an unprivileged process gets no Linux backend but is told why.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "hw/ports.h"

using namespace tarnell::hw;

TEST(Ports, WithoutABackendNothingIsBehindThePorts) {
    InstallPorts(nullptr);
    EXPECT_FALSE(CurrentPorts()->hasAccess());
    CVI_outp(0x3D4, 0x38);
    CVI_outpw(0x3D4, 0x0538);
    EXPECT_EQ(CVI_inp(0x3D4), 0xFF);
    EXPECT_EQ(CVI_inpw(0x3D0), 0xFFFF);
    DisableInterrupts();
    EnableInterrupts();
}

TEST(Ports, LinuxPortsAreRefusedWithoutThePrivilege) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: the ports would really be opened";
    std::string why;
    EXPECT_EQ(MakeLinuxPorts(&why), nullptr);
    EXPECT_FALSE(why.empty());
}
