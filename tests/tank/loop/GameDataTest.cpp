// The game's picture and wave lists read from its data folder.

#include "WorkingFolderTest.h"

#include "tank/game/files/ImageListFormat.h"
#include "tank/game/loop/GameData.h"

#include <QImage>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tank {
namespace {

// A failed open ends only this helper, not the test that called it, because ASSERT returns from
// the function it sits in.
void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file type follows the name's suffix, and the size decides whether the matching item accepts
// the picture.
void writePicture(const QString& name, int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(name));
}

class GameDataTest : public WorkingFolderTest {};

// Every item keeps its place, name and pattern size whatever the folder holds; only a picture
// that decodes at its item's size is taken.
TEST_F(GameDataTest, ItemsKeepTheirPlacesWhateverTheFilesHold) {
    // Each case pairs a setup of the working folder with the names of the items expected to load
    // from it.
    const struct {
        const char* name;
        void (*prepare)();
        std::set<std::string> loaded;
    } cases[] = {
        {"no data", [] {}, {}},
        {"a list with a good, a broken and a wrongly sized picture",
         [] {
             ASSERT_TRUE(QDir().mkpath(QStringLiteral("Res")));
             writeFile(QStringLiteral("Res/ImageList.txt"), tankdata::formatImageList());
             // This is the broken picture: a PNG header followed by text that cannot decode.
             writeFile(QStringLiteral("Res/Back.png"), "\x89PNG\r\n\x1a\nnot a picture");
             writePicture(QStringLiteral("Res/Flag.png"), 256, 96);  // 8 x 3 patterns of 32
             // This picture decodes, but not at the size its item asks, so it stays unloaded.
             writePicture(QStringLiteral("Res/Tank.png"), 100, 100);
         },
         {"Flag"}},
    };
    // The cases run in order in one folder. The first sees no files, and each pass builds fresh
    // lists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        platform::dx::TDXImageList images;
        LoadGamePictures(images);
        // Loading fills every listed slot even when no file is found.
        ASSERT_EQ(images.Count(), int(tankdata::kImageItems.size()));
        std::set<std::string> loaded;
        for (const tankdata::ImageItemSpec& spec : tankdata::kImageItems) {
            const auto* item = images.Items(spec.index);
            EXPECT_EQ(item->Name.toStdString(), spec.name);
            // Items listed with a pattern width of zero have no pattern size to check.
            if (spec.patternWidth > 0) {
                EXPECT_EQ(item->PatternWidth(), spec.patternWidth) << spec.name;
                EXPECT_EQ(item->PatternHeight(), spec.patternHeight) << spec.name;
            }
            if (item->Initialized()) loaded.insert(spec.name);
        }
        EXPECT_EQ(loaded, c.loaded);

        platform::dx::TDXWaveList waves;
        LoadGameWaves(waves);
        const int listed = int(tankdata::kWaveItems.size());
        // The list holds every listed wave plus two stage-end sounds appended after them.
        ASSERT_EQ(waves.Count(), listed + 2);
        EXPECT_EQ(waves.Items(0)->Name.toStdString(), tankdata::kWaveItems[0]);
        EXPECT_EQ(waves.Items(listed)->Name, QStringLiteral("StageWin"));
        EXPECT_EQ(waves.Items(listed + 1)->Name, QStringLiteral("StageLose"));
    }
}

}  // namespace
}  // namespace tank
