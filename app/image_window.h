// The window side of the decode: hands a decoded image to the main window.
#pragma once

#include <string>

#include "image/decode.h"
#include "ops/load.h"

namespace tarnell::app {

// Decodes buff and fills the main window. 0 for a supported image, 1 otherwise.
int GetBIOSinfo();

// Shows what a load decoded (nothing when the decode did not run) and keeps its result
// in LastDecodeResult. The image group says what the window holds: generation, layout and
// where it came from (cardAddress: the PCI address of the card whose ROM it is).
void ShowLoad(const ops::ImageLoad& load, const std::string& cardAddress = {});
// Why a load shows no image: the refusal or the read's failure, in words.
std::string WhyNoImage(const ops::ImageLoad& load);

// Shows what a decode yielded (the fields it reached) in the main window.
void ShowDecoded(const Decoded& d);

// The tables' and the info boxes' part of it.
void ShowTables(const TablesDecoded& t);
void ShowInfo(const InfoDecoded& info);

// Makes the three image commands usable (0) or dims them (1), in their order.
void DimImageCommands(int dimmed);

}  // namespace tarnell::app
