// Which file a name reaches: two names that look different ("X", "./X",
// "dir/../X", a hard or a symbolic link) may be one file, and a run must
// never write over a file it reads or writes under another name.
#ifndef KOLA_TEXTIO_FILE_IDENTITY_H_
#define KOLA_TEXTIO_FILE_IDENTITY_H_

#include <string>
#include <string_view>

namespace textio {

// Whether the two names (see trim_file_name) reach the same file: for a name
// that exists, its device and inode (through a symbolic link; a dangling
// link is the link itself); for one that does not, the device and inode of
// its folder and its last part. Names whose folder cannot be looked up are
// compared as written, after "." and ".." are resolved. A blank name
// reaches no file.
bool same_file(std::string_view a, std::string_view b);

// Whether anything has that name: a file, a folder, a FIFO, a device, a
// symbolic link even when it leads nowhere.
bool name_exists(std::string_view name);

// The file that `path` names, for writing it in its place: `path` itself,
// or, when it is a symbolic link, the file the link leads to (all links
// resolved). Returns 0, or the system's error number when a link leads
// nowhere or cannot be read.
int file_behind_link(const std::string& path, std::string& target);

}  // namespace textio

#endif  // KOLA_TEXTIO_FILE_IDENTITY_H_
