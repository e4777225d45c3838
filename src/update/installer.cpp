/*
 * Installs a verified update package by checking its signature again, then sorting it by its
 * leading bytes. The package is written to a fixed-name file in a fresh private directory under
 * the system temporary directory. For a ZIP archive, the file written is the archive's first
 * `.exe` or `.msi` entry. The file's kind picks the launch: an NSIS installer runs directly, and
 * an MSI goes through msiexec. The launch is detached through the application, and only after it
 * succeeds is the directory kept and the application told to exit. libzip is resolved at run time
 * on the first archive, and that outcome, success or failure, is cached for the process.
 */
#include "update/installer.h"

#include <zip.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/os_error.h"
#include "platform/posix/loaded_library.h"
#include "update/minisign.h"
#include "update/private_temp.h"

namespace qp::update {

namespace {

// The result of writing or extracting the installer; passive_launch reads `kind` to choose between
// running `path` itself and handing it to msiexec.
struct InstallerFile {
  std::filesystem::path path;
  PackageKind kind;  // Nsis or Msi
};

// Lowers each character of `text` but not of `suffix`, so the suffix must be passed in lower case:
// "SETUP.EXE" matches ".exe" but would not match ".EXE". A text shorter than the suffix is
// rejected before `remove_prefix` could go below zero.
bool ends_with_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != suffix[i]) return false;
  return true;
}

// The installer's own file name is always ours; nothing from the package
// ever becomes part of a path.
const char* installer_file_name(PackageKind kind) {
  return kind == PackageKind::Msi ? "installer.msi" : "installer.exe";
}

// Used when the package is not an archive: the package bytes are the installer, written whole. The
// status of `close` is checked too, so a failure there also stops the install before any launch.
Result<InstallerFile> write_installer(std::span<const uint8_t> bytes, PackageKind kind, const PrivateTempDir& dir) {
  auto file = PrivateFile::create(dir, installer_file_name(kind));
  if (!file) return fail(file.error());
  if (auto s = file->write(bytes); !s) return fail(s.error());
  if (auto s = file->close(); !s) return fail(s.error());
  return InstallerFile{file->path(), kind};
}

// libzip is loaded when an archive is first opened, not with the program:
// only an update that comes as an archive needs it, and it brings OpenSSL's
// crypto library. The functions used, by their C names.
struct Zip {
  decltype(&::zip_discard) discard;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_error_init) error_init;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_fclose) fclose;
  decltype(&::zip_file_strerror) file_strerror;
  decltype(&::zip_fopen_index) fopen_index;
  decltype(&::zip_fread) fread;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_open_from_source) open_from_source;
  decltype(&::zip_source_buffer_create) source_buffer_create;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_stat_index) stat_index;
  decltype(&::zip_stat_init) stat_init;
  decltype(&::zip_strerror) strerror;
};

// Opens the library by its soname and resolves each symbol into the matching pointer. `&&` stops
// at the first missing name, and any miss fails the whole load, so no Zip with a null pointer is
// ever returned.
Result<Zip> load_zip() {
  auto library = platform::posix::LoadedLibrary::open("libzip.so.4");
  if (!library) return fail(library.error());
  Zip z{};
  const bool all = library->find("zip_discard", z.discard) && library->find("zip_error_fini", z.error_fini) &&
                   library->find("zip_error_init", z.error_init) &&
                   library->find("zip_error_strerror", z.error_strerror) && library->find("zip_fclose", z.fclose) &&
                   library->find("zip_file_strerror", z.file_strerror) &&
                   library->find("zip_fopen_index", z.fopen_index) && library->find("zip_fread", z.fread) &&
                   library->find("zip_get_num_entries", z.get_num_entries) &&
                   library->find("zip_open_from_source", z.open_from_source) &&
                   library->find("zip_source_buffer_create", z.source_buffer_create) &&
                   library->find("zip_source_free", z.source_free) && library->find("zip_stat_index", z.stat_index) &&
                   library->find("zip_stat_init", z.stat_init) && library->find("zip_strerror", z.strerror);
  if (!all) return fail("libzip lacks a function the installer uses");
  return z;
}

// libzip, loaded once.
const Result<Zip>& zip_library() {
  // A function-local static, initialised once even with concurrent callers. A failed load is
  // cached as well, so a missing libzip is not retried in the same process.
  static const Result<Zip> loaded = load_zip();
  return loaded;
}

// Copies the message into a std::string before `error_fini` releases the error's storage, which is
// why the copy comes first.
std::string take_zip_error(const Zip& z, zip_error_t& error) {
  std::string text = z.error_strerror(&error);
  z.error_fini(&error);
  return text;
}

// The unique_ptr deleters hold the function table because libzip is reachable only through it.
// Discarding closes the archive without writing anything back.
struct ZipDiscard {
  const Zip* z;
  void operator()(zip_t* za) const { z->discard(za); }
};
struct ZipFileClose {
  const Zip* z;
  void operator()(zip_file_t* zf) const { z->fclose(zf); }
};

// The first entry named as an installer (".exe" or ".msi"), copied into a
// fresh private file.
Result<InstallerFile> extract_installer(std::span<const uint8_t> archive, const PrivateTempDir& dir) {
  const auto& library = zip_library();
  if (!library) return fail(library.error());
  const Zip& z = *library;
  zip_error_t error;
  z.error_init(&error);
  // Flag 0 means libzip does not free the buffer, so `archive` must outlive the source and the
  // archive opened on it.
  zip_source_t* source = z.source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!source) return fail(take_zip_error(z, error));
  // On success the archive owns `source`; on failure it does not, so `source_free` is called only
  // on that path.
  std::unique_ptr<zip_t, ZipDiscard> za(z.open_from_source(source, ZIP_RDONLY, &error), ZipDiscard{&z});
  if (!za) {
    z.source_free(source);
    return fail(take_zip_error(z, error));
  }
  // `error` is needed only by the two creation calls; later failures take their text from the
  // archive or the entry.
  z.error_fini(&error);

  // A negative count skips the loop, so the call ends in the "not found" failure.
  const zip_int64_t entries = z.get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t st;
    z.stat_init(&st);
    if (z.stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) return fail(z.strerror(za.get()));
    // An entry without a usable name is skipped rather than failing the install.
    if (!(st.valid & ZIP_STAT_NAME) || !st.name) continue;
    PackageKind kind;
    // Only the name's ending decides the kind, case-insensitively ("Setup.EXE" is Nsis). The
    // entry's bytes are not classified again.
    if (ends_with_nocase(st.name, ".exe"))
      kind = PackageKind::Nsis;
    else if (ends_with_nocase(st.name, ".msi"))
      kind = PackageKind::Msi;
    else
      continue;

    std::unique_ptr<zip_file_t, ZipFileClose> entry(z.fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0),
                                                    ZipFileClose{&z});
    if (!entry) return fail(z.strerror(za.get()));
    // The file name comes from `installer_file_name`, never from the entry, so an entry named
    // "../../x.exe" still becomes `installer.exe` inside `dir`.
    auto file = PrivateFile::create(dir, installer_file_name(kind));
    if (!file) return fail(file.error());
    std::array<uint8_t, 64 * 1024> buffer;
    for (;;) {
      // Streams in 64 KiB chunks: 0 means end of entry and a negative count means a read error.
      zip_int64_t n = z.fread(entry.get(), buffer.data(), buffer.size());
      if (n < 0) return fail(z.file_strerror(entry.get()));
      if (n == 0) break;
      if (auto s = file->write(std::span(buffer.data(), static_cast<std::size_t>(n))); !s) return fail(s.error());
    }
    if (auto s = file->close(); !s) return fail(s.error());
    // Returns at the first match, so later installer entries are never read.
    return InstallerFile{file->path(), kind};
  }
  return fail("binary for the current target not found in the archive");
}

// The launch in the install mode "passive": progress shown, no questions.
platform::LaunchSpec passive_launch(const InstallerFile& installer) {
  platform::LaunchSpec spec;
  if (installer.kind == PackageKind::Nsis) {
    spec.program = installer.path;
    spec.args = {"/P", "/UPDATE"};
  } else {
    // msiexec is taken from SYSTEMROOT's System32 when that variable is set. Otherwise the bare
    // name is left, which install_update then refuses as not absolute.
    const char* system_root = std::getenv("SYSTEMROOT");
    spec.program = system_root ? std::filesystem::path(system_root) / "System32" / "msiexec.exe"
                               : std::filesystem::path("msiexec.exe");
    spec.args = {"/i", installer.path.string(), "/passive", "/promptrestart"};
  }
  return spec;
}

}  // namespace

PackageKind package_kind(std::span<const uint8_t> b) {
  // `starts` checks the length first, so short inputs such as "", "M" or a 7-byte MSI prefix fall
  // through to Unknown instead of being read past their end.
  auto starts = [&](std::initializer_list<uint8_t> prefix) {
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
  };
  if (starts({'M', 'Z'})) return PackageKind::Nsis;
  if (starts({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageKind::Msi;
  if (starts({'P', 'K', 0x03, 0x04}) || starts({'P', 'K', 0x05, 0x06}) || starts({'P', 'K', 0x07, 0x08}) ||
      starts({'P', 'K', '0', '0', 'P', 'K', 0x03, 0x04}))
    return PackageKind::Zip;
  return PackageKind::Unknown;
}

Status install_update(platform::AppHandle& app, const PendingUpdate& pending, const std::string& public_key) {
  const auto& package = pending.package;
  // Runs before any byte is classified or written, so a package changed after download fails with
  // nothing on disk.
  if (auto s = verify_package_signature(package, pending.update.signature, pending.update.version, public_key); !s)
    return s;
  const PackageKind kind = package_kind(package);
  if (kind == PackageKind::Unknown) return fail("invalid updater binary format");

  std::error_code ec;
  // On POSIX this honours TMPDIR, which the tests use to redirect the private directory.
  const std::filesystem::path root = std::filesystem::temp_directory_path(ec);
  if (ec) return fail(platform::os_error_text(ec));
  auto dir = PrivateTempDir::create(root);
  if (!dir) return fail(dir.error());
  // A Zip package goes through extraction; Nsis and Msi packages are written as given.
  auto installer = kind == PackageKind::Zip ? extract_installer(package, *dir) : write_installer(package, kind, *dir);
  if (!installer) return fail(installer.error());
  const platform::LaunchSpec launch = passive_launch(*installer);
  // Checked after the launch is built, so the msiexec fallback without SYSTEMROOT fails here,
  // before anything starts.
  if (!launch.program.is_absolute())
    return fail("the installer program is not an absolute path: " + launch.program.string());
  if (auto s = app.launch_detached(launch); !s) return s;
  // Reached only after a successful launch, because the running installer needs its file. Every
  // earlier return leaves the directory unkept, and the tests expect such failures to leave
  // nothing in the temporary directory.
  dir->keep();
  app.exit(0);
  // Reached only if `app.exit` returns to its caller.
  return {};
}

}  // namespace qp::update
