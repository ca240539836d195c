#pragma once
// Registry: read-only access to the registry of the Wine prefix, which Wine
// keeps as text files: <prefix>/user.reg is HKEY_CURRENT_USER and
// <prefix>/system.reg is HKEY_LOCAL_MACHINE.
//
// Contract
// - A Registry object holds the text of one registry file and answers value
//   queries from it; it never writes. Open() reads the prefix's file for a
//   hive once (nullopt when the file is missing, unreadable or larger than
//   kMaxFileBytes); the constructor takes a text already in memory, so
//   tests and the fuzzer need no files. A query scans the text each time
//   (the file is read when the caller opens it, so a later change made by
//   Wine is seen by the next Open()).
// - The text must begin with the line "WINE REGISTRY Version 2"; any other
//   text holds no values. Every read is bounds-checked: a malformed line is
//   skipped (a malformed value is "not found"), and no input crashes or
//   throws (other than std::bad_alloc).
// - Key paths are written with single backslashes ("Software\NorvaLauncher"),
//   relative to the hive; a leading or trailing backslash is ignored. Key
//   and value names compare without regard to case (Unicode simple case
//   mapping). The default value of a key is named by an empty name (Wine
//   writes it as "@"). When the file names a key or a value more than once,
//   the last assignment wins, as when Wine loads it. Symbolic-link keys
//   ("#link") are not followed.
// - Views: RegistryView::Bits32 is the view of a 32-bit program. On a
//   HKEY_LOCAL_MACHINE file whose header says "#arch=win64", a path below
//   "Software" is looked up first as "Software\Wow6432Node\..." and then,
//   when that holds no such value, as given. HKEY_CURRENT_USER and 32-bit
//   prefixes are read as given in every view.
// - Values: "..." is REG_SZ, str(N):"..." is type N (str(2) REG_EXPAND_SZ),
//   dword:XXXXXXXX is REG_DWORD, hex:... is REG_BINARY and hex(N):... is type
//   N, continued over lines that end with a backslash. String escapes are
//   Wine's: \\ \" \a \b \e \f \n \r \t \v, \xH to \xHHHH (one UTF-16 unit;
//   surrogate pairs join into one character) and octal \O to \OOO. Bytes
//   above 0x7F outside escapes are read as UTF-8.
// - A RegistryValue of a string type (REG_SZ, REG_EXPAND_SZ, also written
//   as hex(1)/hex(2) UTF-16LE bytes) carries its characters up to the first
//   zero, as a program that reads it into a character buffer sees it;
//   expandable strings are not expanded. A REG_DWORD carries its number when
//   the data is exactly four bytes. Other types carry their type only.
// - Any thread; a Registry object is immutable, so const calls may run
//   concurrently on one object.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class RegistryHive { CurrentUser, LocalMachine };
enum class RegistryView { Native, Bits32 };

namespace regtype {
constexpr uint32_t kString = 1;        // REG_SZ
constexpr uint32_t kExpandString = 2;  // REG_EXPAND_SZ
constexpr uint32_t kBinary = 3;        // REG_BINARY
constexpr uint32_t kDword = 4;         // REG_DWORD
}  // namespace regtype

struct RegistryValue {
    uint32_t type = 0;
    std::wstring text;              // string types: the characters before the first zero
    std::optional<uint32_t> dword;  // REG_DWORD with exactly four bytes of data
};

class Registry {
public:
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

    // `fileText`: the bytes of a user.reg or system.reg file; `hive` says
    // which one it is (only HKEY_LOCAL_MACHINE has a 32-bit view).
    Registry(std::string fileText, RegistryHive hive);

    // Reads <prefix>/user.reg or <prefix>/system.reg. nullopt: the file is
    // missing, unreadable or too large (the hive then holds no values).
    static std::optional<Registry> Open(RegistryHive hive);

    // True: the file's header says "#arch=win64". False: a 32-bit prefix or
    // no arch line.
    bool IsWin64() const;

    // The value `valueName` of key `keyPath` in `view`; nullopt when the key
    // or the value is absent or malformed.
    std::optional<RegistryValue> QueryValue(RegistryView view, std::wstring_view keyPath,
                                            std::wstring_view valueName) const;

    // The text of a REG_SZ or REG_EXPAND_SZ value; nullopt when the value is
    // absent or of another type.
    std::optional<std::wstring> ReadString(RegistryView view, std::wstring_view keyPath,
                                           std::wstring_view valueName) const;

    // The number of a REG_DWORD value; nullopt when the value is absent, of
    // another type or not four bytes long.
    std::optional<uint32_t> ReadDword(RegistryView view, std::wstring_view keyPath,
                                      std::wstring_view valueName) const;

private:
    std::optional<RegistryValue> QueryExactKey(std::wstring_view keyPath,
                                               std::wstring_view valueName) const;

    std::string text_;
    RegistryHive hive_;
};

}  // namespace platform
