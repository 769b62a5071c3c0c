// The one palette every generated picture of the game is drawn from.
//
// A rusty scrapyard under a clear sky: warm rust oranges and browns for metal and wood, steel greys
// for machinery, olive greens for grass, troopers and zombies, sky blues for the backdrop, plus the
// few accents a game needs (blood red, coin gold, signal green). Outlines use `kInk`, a very dark
// brown that reads as black but stays warm next to the oranges.
#pragma once

#include <cstdint>

namespace artgen::pal {

// Outlines and deep shadows.
inline constexpr uint32_t kInk = 0x241915;
inline constexpr uint32_t kBlack = 0x15110e;
inline constexpr uint32_t kWhite = 0xf6f2ea;

// Rust and warm metal.
inline constexpr uint32_t kRustDark = 0x7a3519;
inline constexpr uint32_t kRust = 0xb4522a;
inline constexpr uint32_t kRustLight = 0xd9803f;
inline constexpr uint32_t kOrange = 0xf09a2e;
inline constexpr uint32_t kSand = 0xe6c07a;

// Wood and dirt.
inline constexpr uint32_t kBrownDark = 0x4a2f1e;
inline constexpr uint32_t kBrown = 0x7a5232;
inline constexpr uint32_t kBrownLight = 0xa9784a;
inline constexpr uint32_t kWood = 0xc8945a;

// Steel.
inline constexpr uint32_t kSteelDark = 0x3a4047;
inline constexpr uint32_t kSteel = 0x6b757e;
inline constexpr uint32_t kSteelLight = 0xa4aeb6;
inline constexpr uint32_t kChrome = 0xdbe3e8;

// Greens.
inline constexpr uint32_t kOliveDark = 0x3b4720;
inline constexpr uint32_t kOlive = 0x66742f;
inline constexpr uint32_t kOliveLight = 0x97a54a;
inline constexpr uint32_t kGrass = 0x7ea53a;
inline constexpr uint32_t kSignalGreen = 0x5cc04a;

// Sky.
inline constexpr uint32_t kSkyTop = 0x3f86cc;
inline constexpr uint32_t kSky = 0x7db7e6;
inline constexpr uint32_t kSkyHaze = 0xd2e8f2;

// Accents.
inline constexpr uint32_t kRed = 0xcf3a2a;
inline constexpr uint32_t kBlood = 0x9a1c12;
inline constexpr uint32_t kBloodDark = 0x4c0e09;
inline constexpr uint32_t kGold = 0xf2c232;
inline constexpr uint32_t kGoldDark = 0xb07f16;

// Figures.
inline constexpr uint32_t kZombieSkin = 0x8fb06a;
inline constexpr uint32_t kZombieSkinDark = 0x5d7a45;
inline constexpr uint32_t kSkin = 0xe0ac82;
inline constexpr uint32_t kCloth = 0x5a6e8a;  // zombie's torn shirt and jeans

}  // namespace artgen::pal
