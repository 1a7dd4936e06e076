#pragma once
// Owner-only access to the local storage. The databases hold unlock codes and the protected
// credentials: on Linux the data folder is kept at 0700 and every file in it at 0600, set when
// they are created and tightened at every start when looser. On Windows the per-user folder is
// already private to its user and nothing is changed.

#include <QString>

#include <optional>

namespace PermessiArchivio {

// What tightening one path did: nothing (already private, a link, not ours, or not Linux), or the
// permission bits it had before (as an octal text such as "0644"), or a failure.
struct Esito {
    bool ristretto = false;
    QString prima;  // the old bits, when tightened or when tightening failed
    QString errore; // the system's reason, when tightening failed
    bool fallito() const { return !errore.isEmpty(); }
};

// Removes the group's and the others' access (a folder 0700, a file 0600 once its owner's bits
// are the usual ones). A symbolic link is never followed.
Esito restringiCartella(const QString& path);
Esito restringiFile(const QString& path);

// Whether `folder` accepts a new file: a probe file is created and removed at once (the only
// test that also sees a read-only mount, a full disk and access rules beyond the mode bits).
// Empty when it does; else the system's reason.
std::optional<QString> cartellaNonScrivibile(const QString& folder);

// Whether the file can be opened for writing by this process (as the system decides, also for a
// read-only mount); empty when it can, else the system's reason.
std::optional<QString> fileNonScrivibile(const QString& path);

} // namespace PermessiArchivio
