#pragma once
// The on-disk form of the game window's picture and wave lists, written by the generator and read
// by the game's loader.
//
// Folder "Res/" of the game's working folder holds:
//
//   ImageList.txt   the picture items, UTF-8 text, lines ending in "\n":
//                     line 1: "TankImageList 1"
//                     lines starting with "#" are comments; blank lines are ignored
//                     one line per item, in index order 0..25, six fields separated by one tab:
//                       index  name  file  patternWidth  patternHeight  patternCount  transparent
//                     e.g. "16\tTank\tTank.png\t32\t32\t224\t1"
//   <file>          one RGBA PNG per item. Patterns are patternWidth x patternHeight cells laid
//                   out row-major from the top-left corner; patternWidth/patternHeight 0 means the
//                   whole picture's width/height. The image's width is a multiple of the pattern
//                   width, its height of the pattern height, and patternCount is at most
//                   columns x rows (the cells after patternCount are unused and fully transparent).
//                   Transparency is the PNG's alpha; "transparent" 0 means the item is drawn
//                   opaque (its alpha is 255 everywhere anyway).
//   WaveList.txt    the built-in sounds: line 1 "TankWaveList 1", then one line per wave item in
//                   index order 0..18: index, name, file, separated by one tab.
//   <file>.wav      RIFF/WAVE, PCM 16-bit mono, 22050 Hz.
//
// File names are plain names inside "Res/" (no folder separators, no ".."). Every number is
// decimal; a loader rejects the whole list when any check below fails (parseImageList and
// checkImageSize do them) instead of guessing.

#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tankdata {

struct ImageItemSpec {
    int index;
    const char* name;
    int patternWidth;  // 0 = whole picture
    int patternHeight;
    int patternCount;
    bool transparent;
};

// The game window's 26 picture items with the pattern sizes and counts the game relies on.
inline constexpr std::array<ImageItemSpec, 26> kImageItems{{
    {0, "B_Normal", 16, 16, 16, true},    {1, "B_Repid", 16, 16, 16, true},
    {2, "B_Fire", 16, 16, 16, true},      {3, "B_Armor", 16, 16, 16, true},
    {4, "B_Explose", 16, 16, 16, true},   {5, "B_Mine", 16, 16, 20, true},
    {6, "_B_16", 16, 16, 6, true},        {7, "_B_32A", 32, 32, 6, true},
    {8, "_B_32B", 32, 32, 6, true},       {9, "_B_48", 48, 48, 8, true},
    {10, "_B_Explose", 16, 16, 72, true}, {11, "_B_Fire", 16, 16, 24, true},
    {12, "Tank Out", 32, 32, 8, true},    {13, "Tank_L", 32, 32, 16, true},
    {14, "Tank_M", 32, 32, 8, true},      {15, "Tank_T", 48, 48, 24, true},
    {16, "Tank", 32, 32, 224, true},      {17, "Flag", 32, 32, 24, true},
    {18, "Back", 16, 16, 68, true},       {19, "Shadow", 16, 16, 192, true},
    {20, "Cookie", 32, 32, 25, true},     {21, "Text", 12, 24, 138, true},
    {22, "Text2", 8, 16, 138, true},      {23, "Text3", 18, 36, 138, true},
    {24, "StageIn", 320, 240, 4, false},  {25, "StageScore", 0, 0, 1, true},
}};

inline constexpr std::array<const char*, 19> kWaveItems{
    "S_Normal", "S_Rapid",       "S_Fire",        "S_Armor",      "S_Explose",
    "S_Mine",   "ExploseShort1", "ExploseShort2", "ExploseMine1", "ExploseMine2",
    "HitTank",  "HitTank2",      "HitWall",       "HitWall2",     "GetCookie",
    "UpRest",   "Reware",        "Select",        "SignIn"};

inline constexpr const char* kImageListHeader = "TankImageList 1";
inline constexpr const char* kWaveListHeader = "TankWaveList 1";
inline constexpr const char* kImageListFile = "ImageList.txt";
inline constexpr const char* kWaveListFile = "WaveList.txt";

struct ImageListEntry {
    int index = 0;
    QString name;
    QString file;
    int patternWidth = 0;
    int patternHeight = 0;
    int patternCount = 0;
    bool transparent = true;
};

struct WaveListEntry {
    int index = 0;
    QString name;
    QString file;
};

template <typename T>
struct ParseResult {
    std::vector<T> entries;
    QString error;  // empty when the list is usable
    bool ok() const { return error.isEmpty(); }
};

QString imageFileName(const ImageItemSpec& item);
QByteArray formatImageList();
QByteArray formatWaveList();

// Reads an image list and checks it against kImageItems: header, 26 lines in index order, names,
// pattern sizes and counts as the game expects, safe file names.
ParseResult<ImageListEntry> parseImageList(QByteArrayView text);
ParseResult<WaveListEntry> parseWaveList(QByteArrayView text);

// Checks a loaded picture's size against its entry; returns an error text or nothing.
std::optional<QString> checkImageSize(const ImageListEntry& entry, QSize size);

}  // namespace tankdata
