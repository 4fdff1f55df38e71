#include "platform/ini/IniFile.h"

#include "platform/text/Text.h"
#include "tests/support/GermanLocale.h"
#include "tests/support/WriteLimit.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using platform::ini::IniFile;

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(IniFile, ReadsEveryEncoding) {
    QTemporaryDir dir;
    const QString text = u"[General]\r\nName=Käse 日本\r\n"_qs;
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") +
        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const std::pair<const char*, QByteArray> files[] = {
        {"utf16", utf16},
        {"utf8 bom", platform::text::encodeUtf8WithBom(text)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        IniFile ini(writeFile(dir, bytes));
        EXPECT_EQ(ini.readString(u"general"_qs, u"NAME"_qs, {}), u"Käse 日本"_qs);
    }
    IniFile ansi(writeFile(dir, QByteArray("[General]\nName=K\xE4se\n")));
    EXPECT_EQ(ansi.readString(u"General"_qs, u"Name"_qs, {}), u"Käse"_qs);
}

// CR LF, LF and CR each end a line, however they are mixed; CR LF is one break, LF CR two.
TEST(IniFile, ReadsEveryLineEnding) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"[S]\r\na=1\r\nb=2\r\n", u"[S]\r\na=1\r\nb=2\r\n"},
        {u"[S]\na=1\nb=2", u"[S]\r\na=1\r\nb=2\r\n"},
        {u"[S]\ra=1\rb=2\r", u"[S]\r\na=1\r\nb=2\r\n"},
        {u"[S]\r\r\na=1\n\rb=2", u"[S]\r\n\r\na=1\r\n\r\nb=2\r\n"},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(QString::fromUtf16(written).toStdString());
        IniFile ini;
        ini.loadFromText(QString::fromUtf16(text));
        EXPECT_EQ(ini.readString(u"S"_qs, u"a"_qs, {}), u"1"_qs);
        EXPECT_EQ(ini.readString(u"S"_qs, u"b"_qs, {}), u"2"_qs);
        EXPECT_EQ(ini.toText(), QString::fromUtf16(written));
    }
}

TEST(IniFile, ReadsTypedValuesWithDefaults) {
    IniFile ini;
    ini.loadFromText(
        u"[S]\nint=12\nhex=$10\nbad=x1\nyes=1\nno=0\nf=2.5\nfbad=2,5\n  spaced  =  v  \n"_qs);
    EXPECT_EQ(ini.readInteger(u"S"_qs, u"int"_qs, 0), 12);
    EXPECT_EQ(ini.readInteger(u"S"_qs, u"hex"_qs, 0), 16);
    EXPECT_EQ(ini.readInteger(u"S"_qs, u"bad"_qs, 7), 7);
    EXPECT_EQ(ini.readInteger(u"S"_qs, u"missing"_qs, 9), 9);
    EXPECT_TRUE(ini.readBool(u"S"_qs, u"yes"_qs, false));
    EXPECT_FALSE(ini.readBool(u"S"_qs, u"no"_qs, true));
    EXPECT_TRUE(ini.readBool(u"S"_qs, u"missing"_qs, true));
    EXPECT_DOUBLE_EQ(ini.readFloat(u"S"_qs, u"f"_qs, 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.readFloat(u"S"_qs, u"fbad"_qs, 1), 1);
    EXPECT_EQ(ini.readString(u"S"_qs, u"spaced"_qs, {}), u"v"_qs);
    EXPECT_EQ(ini.readSection(u"s"_qs).size(), 8);
}

TEST(IniFile, WriteKeepsUnknownContentAndOrder) {
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, "; kept\n[A]\nx=1\nunknown=keep\n\n[Other]\nq=w\n[A]\nlate=2\n");
    IniFile ini(path);
    ini.writeInteger(u"a"_qs, u"X"_qs, 5);
    ini.writeString(u"A"_qs, u"new"_qs, u"n"_qs);
    ini.writeString(u"Fresh"_qs, u"k"_qs, u"v"_qs);
    ini.deleteKey(u"A"_qs, u"late"_qs);
    ASSERT_TRUE(ini.updateFile());
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(platform::text::decode(bytes).toStdString(),
              "; kept\r\n[A]\r\nx=5\r\nunknown=keep\r\n\r\nnew=n\r\n[Other]\r\nq=w\r\n"
              "[Fresh]\r\nk=v\r\n");
    ini.eraseSection(u"other"_qs);
    EXPECT_FALSE(ini.sectionExists(u"Other"_qs));
    EXPECT_EQ(ini.readSections(), QStringList({u"A"_qs, u"Fresh"_qs}));
}

// Lookups go through indexes; they must follow every change the way a walk of the lines would.
TEST(IniFile, LookupsFollowDuplicatesDeletesAndErasedSections) {
    IniFile ini;
    ini.loadFromText(u"[A]\nk=first\nK=second\nother=1\n\n[B]\nx=1\n[a]\nlate=3\n"_qs);
    EXPECT_EQ(ini.readString(u"a"_qs, u"K"_qs, {}), u"first"_qs);
    EXPECT_EQ(ini.readString(u"A"_qs, u"LATE"_qs, {}), u"3"_qs);
    ini.deleteKey(u"A"_qs, u"k"_qs);  // every line of the key goes
    EXPECT_FALSE(ini.valueExists(u"A"_qs, u"k"_qs));
    EXPECT_EQ(ini.readString(u"A"_qs, u"other"_qs, {}), u"1"_qs);
    ini.writeString(u"A"_qs, u"k"_qs, u"again"_qs);
    ini.writeString(u"A"_qs, u"n"_qs, u"new"_qs);
    EXPECT_EQ(ini.readString(u"A"_qs, u"K"_qs, {}), u"again"_qs);
    EXPECT_EQ(ini.readSection(u"A"_qs), (QStringList{u"other"_qs, u"late"_qs, u"k"_qs, u"n"_qs}));
    ini.eraseSection(u"a"_qs);
    EXPECT_FALSE(ini.valueExists(u"A"_qs, u"other"_qs));
    EXPECT_EQ(ini.readString(u"B"_qs, u"x"_qs, {}), u"1"_qs);
    ini.writeString(u"A"_qs, u"k"_qs, u"v"_qs);
    EXPECT_EQ(ini.toText(), u"[B]\r\nx=1\r\n[A]\r\nk=v\r\n"_qs);

    // A line of megabytes is cut when read, and counted.
    ini.loadFromText(u"[S]\nlong="_qs + QString(200000, u'x') + u"\nshort=1\n"_qs);
    EXPECT_EQ(ini.cutLines(), 1);
    EXPECT_EQ(ini.readString(u"S"_qs, u"long"_qs, {}).size(), IniFile::MaxLineLength - 5);
    EXPECT_EQ(ini.readString(u"S"_qs, u"short"_qs, {}), u"1"_qs);
}

// Profiles, the settings files and the game's settings are all written through updateFile.
TEST(IniFile, AWriteCutShortLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QByteArray old = "[General]\r\nFileVersion=57\r\n[Joystick 1]\r\nButton01=1, 41\r\n";
    const QString path = writeFile(dir, old);
    IniFile ini(path);
    ini.writeString(u"Joystick 1"_qs, u"Button02"_qs, QString(4000, u'x'));
    testsupport::RunWithFileSizeLimit([&] { ini.updateFile(); }, 64);
    EXPECT_EQ(readFile(path), old);
}

// A settings file or profile of any size would take minutes and gigabytes to read; a larger file
// than any real one, or a pipe in its place, is neither read nor replaced by the next write.
TEST(IniFile, FilesPastTheLimitAndNonFilesAreNeitherReadNorReplaced) {
    QTemporaryDir dir;
    const QByteArray head = "[S]\r\nk=v\r\n";
    const auto sized = [&](const char* name, qint64 size) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(size));
        return path;
    };
    const QString pipe = dir.filePath(u"pipe.ini"_qs);
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        IniFile::Refusal refusal;
    } cases[] = {
        {sized("limit.ini", IniFile::MaxFileSize), IniFile::Refusal::NotRefused},
        {sized("past.ini", IniFile::MaxFileSize + 1), IniFile::Refusal::TooLarge},
        {pipe, IniFile::Refusal::NotAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = QFileInfo(c.path).isFile() ? readFile(c.path) : QByteArray();
        IniFile ini(c.path);
        EXPECT_EQ(ini.refusal(), c.refusal);
        const bool read = c.refusal == IniFile::Refusal::NotRefused;
        EXPECT_EQ(ini.readString(u"S"_qs, u"k"_qs, {}), read ? u"v"_qs : QString());
        EXPECT_EQ(ini.refusalReason().isEmpty(), read);
        ini.writeString(u"S"_qs, u"k"_qs, u"new"_qs);
        QString error;
        EXPECT_EQ(ini.updateFile(&error), read);
        if (read) continue;
        EXPECT_EQ(error, ini.refusalReason());
        if (c.refusal == IniFile::Refusal::NotAFile) {
            EXPECT_FALSE(QFileInfo(c.path).isFile());
        } else {
            EXPECT_EQ(readFile(c.path), before);
        }
    }
}

// The next read would refuse a file past the limit and fall back to the defaults for good: a write
// that would pass it is refused like any failed write, the old file kept. One that ends exactly
// at the limit is written and reads back.
TEST(IniFile, AWriteThatWouldPassTheLimitIsRefusedAndTheFileKept) {
    QTemporaryDir dir;
    const QByteArray head = "\xEF\xBB\xBF[S]\r\n";
    const QByteArray line = "; filler line of a settings file grown large\r\n";
    QByteArray full = head;
    while (full.size() + line.size() <= IniFile::MaxFileSize) full += line;
    // A last comment line brings the file to the limit exactly.
    full += ';' + QByteArray(IniFile::MaxFileSize - full.size() - 3, 'x') + "\r\n";
    ASSERT_EQ(full.size(), IniFile::MaxFileSize);
    const QString path = writeFile(dir, full);

    IniFile ini(path);
    ASSERT_EQ(ini.refusal(), IniFile::Refusal::NotRefused);
    ASSERT_TRUE(ini.updateFile()) << "unchanged, the text still fits";
    EXPECT_EQ(readFile(path), full);
    ini.writeString(u"S"_qs, u"k"_qs, u"v"_qs);
    QString error;
    IniFile::Refusal refused = IniFile::Refusal::NotRefused;
    EXPECT_FALSE(ini.updateFile(&error, &refused));
    EXPECT_EQ(refused, IniFile::Refusal::TooLarge);
    EXPECT_EQ(error, u"The file would be larger than 4 MB"_qs);
    EXPECT_EQ(readFile(path), full);
    EXPECT_EQ(IniFile(path).refusal(), IniFile::Refusal::NotRefused);

    // The key in place of as many bytes of the last comment ends at the limit again.
    ini.loadFromText(platform::text::decode(full.left(full.size() - 7) + "\r\nk=v\r\n"));
    ASSERT_TRUE(ini.updateFile(&error, &refused)) << error.toStdString();
    EXPECT_EQ(refused, IniFile::Refusal::NotRefused);
    EXPECT_EQ(readFile(path).size(), IniFile::MaxFileSize);
    EXPECT_EQ(IniFile(path).readString(u"S"_qs, u"k"_qs, {}), u"v"_qs);
}

// Runs read as a user who may not read what is only its owner's; for root, under another file
// system user, which takes away root's right to read everything.
template <typename Read>
void asAnotherUser(Read read) {
    if (geteuid() != 0) {
        read();
        return;
    }
    const int previous = setfsuid(65534);
    read();
    setfsuid(previous);
}

// A file that is there but cannot be read must not be taken for a missing one: its content would
// be lost to the defaults at the next write.
TEST(IniFile, AFileThatIsThereButCannotBeReadIsNeitherReadNorReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Others may enter the folder, so only the file's own mode keeps them out.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QByteArray old = "[Own]\r\nkept=1\r\n";
    const QString writeOnly = writeFile(dir, old);
    ASSERT_EQ(chmod(QFile::encodeName(writeOnly).constData(), 0200), 0);
    const QString loop = dir.filePath(u"loop.ini"_qs);
    ASSERT_TRUE(QFile::link(u"loop.ini"_qs, loop));
    for (const QString& path : {writeOnly, loop}) {
        SCOPED_TRACE(path.toStdString());
        std::optional<IniFile> ini;
        asAnotherUser([&] { ini.emplace(path); });
        EXPECT_EQ(ini->refusal(), IniFile::Refusal::Unreadable);
        EXPECT_FALSE(ini->refusalReason().isEmpty());
        ini->writeString(u"S"_qs, u"k"_qs, u"new"_qs);
        QString error;
        IniFile::Refusal refused = IniFile::Refusal::NotRefused;
        EXPECT_FALSE(ini->updateFile(&error, &refused));
        EXPECT_EQ(refused, IniFile::Refusal::Unreadable);
        EXPECT_EQ(error, ini->refusalReason());
    }
    EXPECT_EQ(readFile(writeOnly), old);
    EXPECT_EQ(QFileInfo(loop).symLinkTarget(), loop);
}

TEST(IniFile, NumbersStayInCLocaleUnderGermanLocale) {
    const GermanLocale german;
    if (!german.active()) GTEST_SKIP() << german.reason();
    IniFile ini;
    ini.writeFloat(u"S"_qs, u"f"_qs, 0.25);
    ini.writeBool(u"S"_qs, u"b"_qs, true);
    EXPECT_EQ(ini.toText(), u"[S]\r\nf=0.25\r\nb=1\r\n"_qs);
    EXPECT_DOUBLE_EQ(ini.readFloat(u"S"_qs, u"f"_qs, 0), 0.25);
}

TEST(IniFile, MissingFileIsEmptyAndUnwritableFolderFails) {
    IniFile ini(u"/nonexistent-dir/x.ini"_qs);
    EXPECT_TRUE(ini.readSections().isEmpty());
    ini.writeString(u"S"_qs, u"k"_qs, u"v"_qs);
    EXPECT_FALSE(ini.updateFile());
}

TEST(IniFile, TextForOneLineBlanksItsBreaksAndOnlyOneLineItsOtherControls) {
    struct {
        const char16_t* text;
        const char16_t* withoutLineBreaks;
        const char16_t* oneLine;
    } const cases[] = {
        {u"a\r\nb", u"a  b", u"a  b"},
        {u"a\u2028b\u2029c", u"a b c", u"a b c"},
        {u"a\tb\x7f"
         u"c\x01",
         u"a\tb\x7f"
         u"c\x01",
         u"a b c "},
        {u"plain", u"plain", u"plain"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(IniFile::withoutLineBreaks(text), QString::fromUtf16(c.withoutLineBreaks));
        EXPECT_EQ(IniFile::oneLine(text), QString::fromUtf16(c.oneLine));
    }
}
