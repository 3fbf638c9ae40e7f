// The GUI item table: one record per control, menu, menu line, fixed text or
// panel title whose text, state or value the program changes. The program
// edits the records and refreshes; the refresh pushes the whole table to the
// window, and getGuiItemsData() reads the editable values back.
#pragma once

#include "items/guiitem.h"
#include "model/sensortypes.h"

#include <array>
#include <cstdint>
#include <string_view>

int initGuiItems(int mainPanel, int menuBar, GuiItemTable*& table);
void getGuiItems(GuiItemTable*& table);
int getGuiItemHandle(int control, int& panel);
int getGuiItemHandleEnum(int number, int& panel);
void refreshGuiItems();
void getGuiItemsData();
void RingSetPair(RingEntry* list, int index, std::string_view label, std::string_view code,
                 std::uint8_t value);
int RingSetList(int number, int count, const RingEntry* list);
int GuiItemsAllSetDim(int flag);
// Binds the menu items to a rebuilt menu bar (new handle and identifiers),
// keeping their labels, so that the next refresh names the new menus.
void GuiItemsSetMenuBar(int menuBar);
int GuiItemsSetDim(int number, int flag);
