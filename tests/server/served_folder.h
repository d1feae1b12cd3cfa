#pragma once

// Files for the tests of the server link: the folder a school server serves, and what a test
// finds below a folder afterwards.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Copies the sample folder of the reference server into `target`.
inline void copySample(const QString &target)
{
    const QDir sample(QStringLiteral(SERVER_SAMPLE_DIR));
    QDirIterator it(sample.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        writeBytes(target + QLatin1Char('/') + sample.relativeFilePath(file), readBytes(file));
    }
}

// Every file below `folder`, relative to it, sorted.
inline QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Every file below `folder` with its bytes.
inline QMap<QString, QByteArray> snapshotBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &file : filesBelow(folder))
        files.insert(file, readBytes(QDir(folder).filePath(file)));
    return files;
}
