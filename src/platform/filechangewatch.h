#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Tells, without touching the file system, whether a file may have changed since it was
// last looked at.
//
// The key handler plays an effect on every key press and must notice a sound file that
// has been replaced, yet a look-up of the file on every key is a file-system call on the
// key path (with a time-zone look-up besides, for its modification time). This watch asks
// the kernel to report changes in the folders of the watched files (inotify on Linux) and
// answers from the events that have arrived, which costs one non-blocking read. Where no
// such notice is available (another system, a folder that cannot be watched, the
// kernel's queue overflowed) every question is answered "may have changed", and the
// caller looks at the file as it would without the watch.
class FileChangeWatch
{
public:
    FileChangeWatch();
    ~FileChangeWatch();

    FileChangeWatch(const FileChangeWatch &) = delete;
    FileChangeWatch &operator=(const FileChangeWatch &) = delete;

    // Starts watching path (an absolute or relative file name) and clears its mark. Call
    // it before looking at the file, so that a change made while looking is not lost.
    void watch(const QString &path);

    // Whether path may have changed since its watch() call: true for a path that is not
    // watched, or that an event has named since.
    bool mayHaveChanged(const QString &path);

    // Stops watching every file.
    void clear();

private:
    void readEvents();
    void markAll();

    int m_fd = -1;
    // Folder watch descriptor -> the folder's path; folder path -> descriptor.
    QHash<int, QString> m_folders;
    QHash<QString, int> m_descriptors;
    // Watched files by folder and name, and those an event has named since.
    QHash<QString, QString> m_folderOf; // file path -> folder path
    QSet<QString> m_watched;            // "folder/name" keys
    QSet<QString> m_changed;            // file paths
};
