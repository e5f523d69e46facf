/*
 * Each colour is an inline constant, so every file that includes this header shares one object.
 * The nineteen colours are then gathered in stylePalette, and the font family names in
 * styleFontFamilies. The role colours and both collections are built from the named constants, so
 * each of them has to stay below the constants it copies.
 */
#pragma once
// Style constants shared by every page of the program: the palette of
// nineteen colours and the font families of the program's font files.
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

// Each string is #RRGGBB as QColor reads it. stylePalette lists these colours in this order, so a
// new colour must be added there as well, and the array's size of 19 raised with it.
inline const QColor paletteBlue{"#0074BC"};
inline const QColor paletteBlueDark{"#126699"};
inline const QColor paletteBlueLight{"#6DB2DC"};
inline const QColor paletteGreen{"#008D36"};
inline const QColor paletteGreenLight{"#95D11F"};
inline const QColor paletteGreenDark{"#00451A"};
inline const QColor paletteYellow{"#EFCC03"};
inline const QColor paletteOchre{"#B88837"};
inline const QColor paletteOrange{"#F39200"};
inline const QColor paletteRed{"#BE1622"};
inline const QColor paletteRedDark{"#8F1F2D"};
inline const QColor paletteGrey1{"#F6F6F6"};
inline const QColor paletteGrey2{"#EDEDED"};
inline const QColor paletteGrey3{"#D2D2D2"};
inline const QColor paletteGrey4{"#C6C6C6"};
inline const QColor paletteGrey5{"#B2B2B2"};
inline const QColor paletteGrey6{"#606060"};
inline const QColor paletteGrey7{"#2B2B2B"};
inline const QColor paletteAnthracite{"#3C3C3B"};

// The palette in its order.
inline const std::array<QColor, 19> stylePalette{
    paletteBlue,   paletteBlueDark, paletteBlueLight, paletteGreen, paletteGreenLight, paletteGreenDark, paletteYellow,
    paletteOchre,  paletteOrange,   paletteRed,       paletteRedDark, paletteGrey1,    paletteGrey2,     paletteGrey3,
    paletteGrey4,  paletteGrey5,    paletteGrey6,     paletteGrey7,   paletteAnthracite};

// paletteAccent and paletteAlert take the value of the palette entry they name when they are
// initialised. Changing that entry changes them too.
inline const QColor paletteWhite{Qt::white};
inline const QColor paletteAccent{paletteBlueDark};
inline const QColor paletteAlert{paletteRed};

// Font families: the user-interface fonts (Latin, Japanese, simplified
// Chinese, Korean), the code font, then the system fall-backs.
inline const QString fontFamilyUi{QStringLiteral("Source Sans Pro Semibold")};
inline const QString fontFamilyUiJap{QStringLiteral("Source Han Sans Medium")};
inline const QString fontFamilyUiChn{QStringLiteral("Source Han Sans SC Medium")};
inline const QString fontFamilyUiKor{QStringLiteral("Source Han Sans K Medium")};
inline const QString fontFamilyCode{QStringLiteral("Source Code Pro Semibold")};
inline const QString fontFamilySans{QStringLiteral("Liberation Sans")};
inline const QString fontFamilyMono{QStringLiteral("Liberation Mono")};
inline const QString fontFamilyArial{QStringLiteral("Arial")};
inline const QString fontFamilyConsole{QStringLiteral("Lucida Console")};

// Holds all nine families in the order of the constants above. It copies the strings.
inline const QStringList styleFontFamilies{fontFamilyUi,   fontFamilyUiJap, fontFamilyUiChn,
                                           fontFamilyUiKor, fontFamilyCode,  fontFamilySans,
                                           fontFamilyMono,  fontFamilyArial, fontFamilyConsole};
