/*
 * Tells whether watched files may have changed, on Linux through one nonblocking inotify
 * descriptor that watches each folder rather than each file. watch() clears a path's changed mark
 * and registers it under its folder. mayHaveChanged() drains pending events into the changed set
 * and answers from it. Descriptors, folders, paths and folder/name keys are kept in linked maps,
 * and clear() empties all of them. Elsewhere than Linux, or without a descriptor, no path is
 * registered, so every path counts as possibly changed.
 */
#include "filechangewatch.h"

#include <QFile>
#include <QFileInfo>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

QString keyOf(const QString &folder, const QString &name)
{
    return folder + u'/' + name;
}

} // namespace

FileChangeWatch::FileChangeWatch()
{
#if defined(__linux__)
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
}

FileChangeWatch::~FileChangeWatch()
{
#if defined(__linux__)
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void FileChangeWatch::watch(const QString &path)
{
    // The mark goes first, so a path watched again after a change reads as unchanged until a new
    // event about it arrives.
    m_changed.remove(path);
    if (m_fd < 0 || m_folderOf.contains(path))
        return;
#if defined(__linux__)
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // A folder is added to inotify once; later files in it reuse its descriptor.
    int descriptor = m_descriptors.value(folder, -1);
    if (descriptor < 0) {
        // Every way a file in the folder can change: written, its times or mode set,
        // created, deleted or moved in or out; and the folder itself going away.
        constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM
                                     | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        descriptor = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kEvents);
        if (descriptor < 0)
            return; // left unwatched: every question about it says "may have changed"
        m_folders.insert(descriptor, folder);
        m_descriptors.insert(folder, descriptor);
    }
    m_folderOf.insert(path, folder);
    m_watched.insert(keyOf(folder, info.fileName()));
#endif
}

bool FileChangeWatch::mayHaveChanged(const QString &path)
{
    // An unregistered path always counts as changed, and so does one whose folder has gone and
    // been dropped.
    if (!m_folderOf.contains(path))
        return true;
    readEvents();
    return m_changed.contains(path);
}

void FileChangeWatch::clear()
{
#if defined(__linux__)
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it)
        inotify_rm_watch(m_fd, it.key());
#endif
    m_folders.clear();
    m_descriptors.clear();
    m_folderOf.clear();
    m_watched.clear();
    m_changed.clear();
}

void FileChangeWatch::markAll()
{
    for (auto it = m_folderOf.cbegin(); it != m_folderOf.cend(); ++it)
        m_changed.insert(it.key());
}

void FileChangeWatch::readEvents()
{
#if defined(__linux__)
    // Each read returns whole events, each a header followed by len bytes of name, so the buffer
    // is aligned for the header.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: nothing more has happened
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // The kernel's queue overflowed and events were lost, so every watched path is marked.
            if (event->mask & IN_Q_OVERFLOW) {
                markAll();
                continue;
            }
            const QString folder = m_folders.value(event->wd);
            if (folder.isEmpty())
                continue;
            // IN_IGNORED follows the removal of a watch. After it the descriptor is dropped, so
            // the next watch() of these paths adds the folder again.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // The folder is gone or moved: its files are no longer watched.
                for (auto it = m_folderOf.begin(); it != m_folderOf.end();) {
                    if (it.value() == folder) {
                        m_changed.insert(it.key());
                        it = m_folderOf.erase(it);
                    } else {
                        ++it;
                    }
                }
                m_folders.remove(event->wd);
                m_descriptors.remove(folder);
                continue;
            }
            if (event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            // Events about files in the folder that nobody watches are skipped.
            if (!m_watched.contains(keyOf(folder, name)))
                continue;
            // Several registered paths can name the same file, for instance a relative and an
            // absolute one, so each of them is marked.
            for (auto it = m_folderOf.cbegin(); it != m_folderOf.cend(); ++it) {
                if (it.value() == folder && QFileInfo(it.key()).fileName() == name)
                    m_changed.insert(it.key());
            }
        }
    }
#endif
}
