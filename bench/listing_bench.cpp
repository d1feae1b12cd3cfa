// File listing benchmark: lists a sound folder of many files (by default 20,000 in 100
// subfolders of 200) the way the program lists its sound and music folders at start, and
// prints the time of one listing (first, median and slowest of the repeats). The folder is
// made in a temporary folder, or under the folder given (for a slower disk), and removed after.
// With --list it lists a folder that is there already, for example a school's sound folder, or
// one on a disk mounted afresh, so that the first listing reads from the disk, not the cache.
//   build/bench/bench_listing [files, default 20000] [repeats, default 10] [parent folder]
//   build/bench/bench_listing --list FOLDER [repeats, default 10]

#include "files/file_listing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFilesPerFolder = 200;

bool makeFiles(const QString &root, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/Папка %2").arg(root).arg(i / kFilesPerFolder + 1);
        if (i % kFilesPerFolder == 0 && !QDir().mkpath(folder))
            return false;
        QFile file(QStringLiteral("%1/Звонок %2.mp3").arg(folder).arg(i + 1));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

} // namespace

// Lists `folder` `repeats` times and prints the times; false when it holds no file.
bool timeListings(const QString &folder, int repeats)
{
    std::vector<double> times;
    qsizetype listed = 0;
    for (int r = 0; r < repeats; ++r) {
        QStringList files;
        QElapsedTimer timer;
        timer.start();
        listFilesDepthFirst(folder, files);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        listed = files.size();
    }
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("listed %lld files: first %.1f ms, median %.1f ms, slowest %.1f ms (%d repeats)\n",
                static_cast<long long>(listed), first, times[times.size() / 2], times.back(), repeats);
    return listed > 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("--list"))
        return timeListings(args.value(2), std::max(1, args.value(3, QStringLiteral("10")).toInt())) ? 0 : 1;
    const int count = args.size() > 1 ? args.at(1).toInt() : 20000;
    const int repeats = std::max(1, args.size() > 2 ? args.at(2).toInt() : 10);
    QTemporaryDir root(args.size() > 3 ? args.at(3) + QStringLiteral("/listing-XXXXXX") : QString());
    if (!root.isValid() || !makeFiles(root.path(), count)) {
        std::fprintf(stderr, "cannot make %d files in %s\n", count, qPrintable(root.path()));
        return 1;
    }
    std::printf("%d files in %d folders of %d\n", count, (count + kFilesPerFolder - 1) / kFilesPerFolder,
                kFilesPerFolder);
    return timeListings(root.path(), repeats) ? 0 : 1;
}
