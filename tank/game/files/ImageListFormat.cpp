/*
 * Writes the picture and wave lists from the built-in tables and reads them back, checking each
 * line against kImageItems or kWaveItems. contentLines first drops comments and blank lines, then
 * decimal and safeFileName check the single fields. Any failed check leaves the entries empty and
 * sets an error naming the item. checkImageSize then compares a decoded picture's size with its
 * parsed entry.
 */
#include "tank/game/files/ImageListFormat.h"

#include <QList>
#include <QString>

namespace tankdata {

namespace {

// Splits the text into its meaningful lines (comments and blank lines dropped).
QList<QByteArray> contentLines(QByteArrayView text) {
    QList<QByteArray> lines;
    for (QByteArray line : QByteArray(text.data(), text.size()).split('\n')) {
        // Dropping a trailing CR lets files saved with CRLF line ends parse like LF ones.
        if (line.endsWith('\r')) line.chop(1);
        // Only a '#' in the first column marks a comment; a line that is only spaces or tabs
        // counts as blank.
        if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
        lines.append(line);
    }
    return lines;
}

bool safeFileName(const QString& name) {
    // Any leading dot is refused, which covers "." and ".." as well as hidden files, and both
    // slash kinds are refused, so the name cannot reach outside the folder.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u"." &&
           name != u".." && !name.startsWith(u'.');
}

std::optional<int> decimal(const QByteArray& field) {
    // Digits only, so signs and negatives fail, and six digits at most, so toInt cannot overflow
    // an int.
    if (field.isEmpty() || field.size() > 6) return std::nullopt;
    for (char c : field)
        if (c < '0' || c > '9') return std::nullopt;
    return field.toInt();
}

}  // namespace

QString imageFileName(const ImageItemSpec& item) {
    return QString::fromLatin1(item.name) + QStringLiteral(".png");
}

QByteArray formatImageList() {
    // The header goes first because the parser demands it as the first content line.
    QByteArray out = QByteArray(kImageListHeader) + '\n';
    out += "# index\tname\tfile\tpatternWidth\tpatternHeight\tpatternCount\ttransparent\n";
    for (const ImageItemSpec& item : kImageItems) {
        out += QByteArray::number(item.index) + '\t' + item.name + '\t' +
               imageFileName(item).toUtf8() + '\t' + QByteArray::number(item.patternWidth) + '\t' +
               QByteArray::number(item.patternHeight) + '\t' +
               QByteArray::number(item.patternCount) + '\t' + (item.transparent ? "1" : "0") + '\n';
    }
    return out;
}

QByteArray formatWaveList() {
    QByteArray out = QByteArray(kWaveListHeader) + '\n';
    out += "# index\tname\tfile\n";
    for (std::size_t i = 0; i < kWaveItems.size(); ++i)
        out += QByteArray::number(int(i)) + '\t' + kWaveItems[i] + '\t' + kWaveItems[i] + ".wav\n";
    return out;
}

ParseResult<ImageListEntry> parseImageList(QByteArrayView text) {
    ParseResult<ImageListEntry> result;
    const QList<QByteArray> lines = contentLines(text);
    // The header must match exactly; trailing spaces make it fail.
    if (lines.isEmpty() || lines.front() != kImageListHeader) {
        result.error = QStringLiteral("missing \"%1\" header").arg(QLatin1String(kImageListHeader));
        return result;
    }
    // The item line count must equal the table size exactly, so an extra or missing line is
    // refused before any field is read.
    if (lines.size() - 1 != int(kImageItems.size())) {
        result.error =
            QStringLiteral("%1 items instead of %2").arg(lines.size() - 1).arg(kImageItems.size());
        return result;
    }
    for (std::size_t i = 0; i < kImageItems.size(); ++i) {
        const ImageItemSpec& spec = kImageItems[i];
        const QList<QByteArray> fields = lines[qsizetype(i) + 1].split('\t');
        // Clearing entries before returning means a caller never gets part of a list together with
        // an error.
        const auto fail = [&](const QString& what) {
            result.entries.clear();
            result.error = QStringLiteral("item %1: %2").arg(i).arg(what);
            return result;
        };
        if (fields.size() != 7) return fail(QStringLiteral("expected 7 fields"));
        // Fields 1 and 2 are text; the other five must all be plain decimals.
        std::array<std::optional<int>, 5> numbers{decimal(fields[0]), decimal(fields[3]),
                                                  decimal(fields[4]), decimal(fields[5]),
                                                  decimal(fields[6])};
        for (const auto& n : numbers)
            if (!n) return fail(QStringLiteral("bad number"));
        ImageListEntry entry;
        entry.index = *numbers[0];
        entry.name = QString::fromUtf8(fields[1]);
        entry.file = QString::fromUtf8(fields[2]);
        entry.patternWidth = *numbers[1];
        entry.patternHeight = *numbers[2];
        entry.patternCount = *numbers[3];
        // Any nonzero value means transparent; this field is never compared with the table's
        // value.
        entry.transparent = *numbers[4] != 0;
        if (entry.index != spec.index) return fail(QStringLiteral("index out of order"));
        if (entry.name != QLatin1String(spec.name))
            return fail(QStringLiteral("name \"%1\" instead of \"%2\"")
                            .arg(entry.name, QLatin1String(spec.name)));
        if (!safeFileName(entry.file)) return fail(QStringLiteral("unsafe file name"));
        if (entry.patternWidth != spec.patternWidth || entry.patternHeight != spec.patternHeight)
            return fail(QStringLiteral("pattern size %1x%2 instead of %3x%4")
                            .arg(entry.patternWidth)
                            .arg(entry.patternHeight)
                            .arg(spec.patternWidth)
                            .arg(spec.patternHeight));
        if (entry.patternCount != spec.patternCount)
            return fail(QStringLiteral("%1 patterns instead of %2")
                            .arg(entry.patternCount)
                            .arg(spec.patternCount));
        result.entries.push_back(entry);
    }
    return result;
}

ParseResult<WaveListEntry> parseWaveList(QByteArrayView text) {
    ParseResult<WaveListEntry> result;
    const QList<QByteArray> lines = contentLines(text);
    if (lines.isEmpty() || lines.front() != kWaveListHeader) {
        result.error = QStringLiteral("missing \"%1\" header").arg(QLatin1String(kWaveListHeader));
        return result;
    }
    if (lines.size() - 1 != int(kWaveItems.size())) {
        result.error =
            QStringLiteral("%1 waves instead of %2").arg(lines.size() - 1).arg(kWaveItems.size());
        return result;
    }
    for (std::size_t i = 0; i < kWaveItems.size(); ++i) {
        const QList<QByteArray> fields = lines[qsizetype(i) + 1].split('\t');
        // A line with the wrong field count is treated like a bad index, so each fault in a wave
        // line gets the same "bad line" error.
        const std::optional<int> index = fields.size() == 3 ? decimal(fields[0]) : std::nullopt;
        WaveListEntry entry;
        if (index) {
            entry.index = *index;
            entry.name = QString::fromUtf8(fields[1]);
            entry.file = QString::fromUtf8(fields[2]);
        }
        if (!index || entry.index != int(i) || entry.name != QLatin1String(kWaveItems[i]) ||
            !safeFileName(entry.file)) {
            result.entries.clear();
            result.error = QStringLiteral("wave %1: bad line").arg(i);
            return result;
        }
        result.entries.push_back(entry);
    }
    return result;
}

std::optional<QString> checkImageSize(const ImageListEntry& entry, QSize size) {
    if (size.width() <= 0 || size.height() <= 0) return QStringLiteral("empty picture");
    // A pattern size of 0 stands for the whole picture: a StageScore picture of 200x100 gives one
    // 200x100 cell.
    const int pw = entry.patternWidth > 0 ? entry.patternWidth : size.width();
    const int ph = entry.patternHeight > 0 ? entry.patternHeight : size.height();
    if (size.width() % pw != 0 || size.height() % ph != 0)
        return QStringLiteral("%1x%2 is not a whole number of %3x%4 patterns")
            .arg(size.width())
            .arg(size.height())
            .arg(pw)
            .arg(ph);
    // Example: Tank with 32x32 patterns in a 512x448 picture gives 16 x 14 = 224 cells, so its
    // count of 224 fits exactly. The product is taken in 64 bits.
    const qint64 cells = qint64(size.width() / pw) * (size.height() / ph);
    // A count below 1 is refused, as is one larger than the number of cells.
    if (entry.patternCount < 1 || entry.patternCount > cells)
        return QStringLiteral("%1 patterns do not fit %2 cells").arg(entry.patternCount).arg(cells);
    return std::nullopt;
}

}  // namespace tankdata
