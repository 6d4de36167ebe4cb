/*
 * Turns argv into either options to go on with or a message and an exit status to end on, and
 * turns those options into a machine configuration. parse_command_line looks first at the name it
 * was called by, so a link named after a suite program bypasses the CLI11 parser. Other calls go
 * through CLI11, and the texts it collects are then checked against the tables and helpers at the
 * top. A check that fails returns with status 2 and leaves the options unset, which is how the
 * caller knows to stop. machine_config is a separate later step that reads the host's clock and,
 * without --drive, the current folder.
 */
#include "host/options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cctype>
#include <ctime>
#include <sstream>
#include <system_error>
#include <utility>

#include "host/serial/serial_backend.h"
#include "host/user_terminal/key_decoder.h"

namespace host {

namespace {

// The text is what the user types and has to match exactly. The minor number is held as DOS counts
// it, in hundredths, so 3.3 is {3, 30}. The accepted versions are also spelled out in the help and
// in the error message, which need changing along with the table.
struct DosChoice {
  const char* text;
  pc::DosVersion version;
};
constexpr std::array<DosChoice, 3> kDosChoices = {
    {{"1.1", {1, 10}}, {"2.1", {2, 10}}, {"3.3", {3, 30}}}};

// The texts have to be lower case, because the user's word is lowered before it is compared; "CGA"
// therefore finds "cga".
struct VideoChoice {
  const char* text;
  pc::VideoAdapter adapter;
};
constexpr std::array<VideoChoice, 3> kVideoChoices = {{{"mda", pc::VideoAdapter::mda},
                                                       {"cga", pc::VideoAdapter::cga},
                                                       {"ega", pc::VideoAdapter::ega}}};

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F can
  // have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "/usr/bin/modemcfg" gives "modemcfg", a name without a slash is returned whole, and a null
// argv[0] gives an empty name that matches no program.
std::string base_name(const char* argv0) {
  std::string s = argv0 ? argv0 : "";
  std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// MM/DD/YY with a real month and day: the BIOS date is eight bytes as written.
std::string check_rom_date(const std::string& text) {
  // Reads two digits as a number, "07" as 7. It checks neither length nor digits, so it may be
  // called only once the shape is known to be right.
  auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  bool shape = text.size() == 8 && text[2] == '/' && text[5] == '/';
  // The && stops before text[i] is read when the length was wrong, so a short text is not indexed
  // past its end.
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    shape = shape && std::isdigit(static_cast<unsigned char>(text[i]));
  // The returned phrase finishes the caller's sentence: "--rom-date: 13/01/86 is not a date
  // MM/DD/YY, e.g. 01/10/86". An empty string means the date is accepted.
  if (!shape || two(0) < 1 || two(0) > 12 || two(3) < 1 || two(3) > 31)
    return "a date MM/DD/YY, e.g. 01/10/86";
  return "";
}

// What a configurator link says to --help or -h: the programs themselves
// take no arguments and ask nothing.
struct ConfiguratorHelp {
  const char* name;
  const char* text;
};
// dwvsetup has no entry, so `dwvsetup --help` is passed to that program as its tail like any other
// argument.
constexpr ConfiguratorHelp kConfiguratorHelp[] = {
    {"modemcfg",
     "modemcfg: carries the DialWave setup answers into KTMODEM.\n"
     "Reads config.dwv (written by dwvsetup) in the current folder and writes its settings into\n"
     "the settings block of ktmodem.exe in the same folder; nothing else in the file changes.\n"
     "It prints one line: \"KTMODEM setup complete\" (status 0), or what is wrong (status 1):\n"
     "a missing file, no settings block in ktmodem.exe, or a config.dwv that holds no settings.\n"
     "A copy of KTMODEM that is already resident takes the new settings when KTMODEM is started "
     "again.\n"
     "It takes no options; this help changes nothing.\n"},
    {"voicecfg",
     "voicecfg: carries the DialWave setup answers into KTVOICE.\n"
     "Reads config.dwv (written by dwvsetup) in the current folder and writes its settings into\n"
     "the settings block of ktvoice.exe in the same folder; nothing else in the file changes.\n"
     "It prints one line: \"KTVOICE setup complete\" (status 0), or what is wrong (status 1):\n"
     "a missing file, no settings block in ktvoice.exe, or a config.dwv that holds no settings.\n"
     "A copy of KTVOICE that is already resident takes the new settings when KTVOICE is started "
     "again.\n"
     "It takes no options; this help changes nothing.\n"},
};

}  // namespace

std::string dos_tail(const std::vector<std::string>& arguments) {
  std::string tail;
  // No quoting is added: the single argument "a b" and the two arguments a and b both give " a b".
  // No arguments give an empty tail.
  for (const std::string& a : arguments) tail += " " + a;
  return tail;
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
  ParsedCommandLine result;
  DwpcOptions o;

  const std::string called = base_name(argc > 0 ? argv[0] : nullptr);
  const std::string first = argc > 1 ? argv[1] : "";
  for (const ConfiguratorHelp& help : kConfiguratorHelp) {
    // Only the first argument is looked at, so `modemcfg x --help` runs the program. The result
    // keeps its defaults, status 0 and no error, and the text goes to standard output.
    if (called == help.name && (first == "--help" || first == "-h")) {
      result.message = help.text;
      return result;
    }
  }
  for (const char* name : kMultiCallNames) {
    if (called != name) continue;
    o.command = DwpcCommand::run;
    o.program = name;
    // argv + 1 is a valid start even though argc is not checked here: a match needs a name from
    // argv[0], so argc is at least 1. Options of dwpc are not recognised in this form; `modemcfg
    // --dos 2.1` gives the tail " --dos 2.1".
    o.tail = dos_tail(std::vector<std::string>(argv + 1, argv + argc));
    result.options = o;
    return result;
  }

  CLI::App app{
      "dwpc: a virtual IBM PC in the terminal, with DOS, the shell (prompt C>) and the DialWave "
      "suite.\n"
      "The desk boots the PC with drive C: in the current folder and runs AUTOEXEC.BAT;\n"
      "`exit` at the prompt or CTRL-] q ends dwpc; CTRL-] ? shows dwpc's keys over the screen.",
      "dwpc"};
  app.set_help_flag("-h,--help", "Show this help and exit");

  // The defaults are texts that go through the same table lookup as typed values. com1_text starts
  // empty so that leaving out --com1 keeps o.com1 unset, which is different from asking for
  // "none".
  std::string dos_text = "3.3", video_text = "cga", com1_text;
  app.add_option("--drive", o.drive, "Host folder that is drive C: (default: the current folder)")
      ->type_name("DIR");
  app.add_option("--dos", dos_text, "DOS version the PC boots: 1.1, 2.1 or 3.3 (default 3.3)")
      ->type_name("VERSION");
  app.add_option("--video", video_text, "Video adapter: mda (monochrome), cga or ega (default cga)")
      ->type_name("ADAPTER");
  app.add_option("--rom-date", o.rom_date, "ROM BIOS date at F000:FFF5 (default 01/10/86)")
      ->type_name("MM/DD/YY");
  app.add_option("--com1", com1_text,
                 "What COM1 is plugged into: " + serial_backend_help() +
                     " (default: modem when drive C: holds phonebook.txt, else none)")
      ->type_name("SPEC");
  app.add_option("--com2", o.com2, "What COM2 is plugged into, as --com1 (default none)")
      ->type_name("SPEC");
  app.add_option("--print-file", o.print_file,
                 "File that print screen (INT 05h) appends to (default PRINTER.OUT on drive C:)")
      ->type_name("FILE");
  app.add_option("--print-limit", o.print_limit_bytes,
                 "Size in bytes the print file is not made larger than (default 1048576)")
      ->type_name("BYTES");
  app.add_option("--log", o.log_file,
                 "Append every byte that crosses COM1 or COM2 to FILE, with the time and "
                 "direction, as text")
      ->type_name("FILE");
  bool no_status = false;
  app.add_flag(
      "--no-status", no_status,
      "No status line below the PC's screen (shown when the terminal has 26 rows or more)");
  // o.app is an optional, so it stays unset unless the option is given; that is what sends
  // run_desk to the DOS prompt.
  app.add_option("--app", o.app,
                 "After AUTOEXEC.BAT, run COMMAND (through /bin/sh) as the PC's application in "
                 "place of the\n"
                 "DOS prompt, and end when it ends, with its exit status; e.g. --app \"$SHELL\"")
      ->type_name("COMMAND");
  std::string escape_text;
  app.add_option("--escape", escape_text,
                 "The prefix key for dwpc's own keys and the PC's keys a terminal cannot send: "
                 "CTRL-A..CTRL-_,\n"
                 "also written C-a or ^A (default CTRL-])")
      ->type_name("KEY");
  app.add_option("--send-cmd", o.send_cmd,
                 "What CTRL-] s runs on the COM line, through /bin/sh in drive C:'s folder, with "
                 "the file names\n"
                 "after it, in place of sz, sb, sx or gkermit; e.g. --send-cmd \"sz -vv -b -e\"")
      ->type_name("COMMAND");
  app.add_option(
         "--receive-cmd", o.receive_cmd,
         "What CTRL-] r runs in place of rz, rb, rx or gkermit (an XMODEM name follows it);\n"
         "e.g. --receive-cmd \"rz -vv -b -R -y\"")
      ->type_name("COMMAND");
  app.add_option("--write-images", o.images_folder,
                 "Write the suite's program files (KTMODEM.EXE, ...) into DIR and exit")
      ->type_name("DIR");

  CLI::App* run = app.add_subcommand(
      "run",
      "Run one program headless: PROGRAM, PROGRAM.EXE or PROGRAM.COM from drive C:, else the "
      "suite's\n"
      "built-in copy. DOS standard output goes to stdout (code page 437 as UTF-8), the exit status "
      "is\n"
      "the program's. A program that draws on the screen gets the terminal until it ends.\n"
      "Links named modemcfg, voicecfg or dwvsetup to dwpc run that program with their arguments.\n"
      "dwpc's own exit statuses: 2 bad options, 66 standard input ended while the program waits "
      "for a\n"
      "key, 70 the PC stopped, 126 cannot run, 127 no such program, 128+N signal N.");
  run->add_flag("--raw", o.raw, "Write DOS standard output as the code page 437 bytes");
  run->add_option("PROGRAM", o.program,
                  "Program to run; the arguments after it are its command tail")
      ->required();
  run->prefix_command();
  run->fallthrough();
  // The program's arguments reach the top level as extras; they are checked
  // to belong to `run` below.
  app.allow_extras();

  // This text is built before the command line is parsed, from a KeyDecoder with default options,
  // so --escape does not change the keys it describes.
  app.footer("\n" + KeyDecoder().fallback_help() +
             "\nExamples:\n"
             "  dwpc                          the desk in the current folder\n"
             "  dwpc --drive demo --video mda a monochrome desk on folder demo\n"
             "  dwpc --app \"$SHELL\"           the pop-ups over one's own shell\n"
             "  dwpc --com1 pty:/tmp/com1 --receive-cmd \"rz -vv -b -R -y\"\n"
             "                                CTRL-] r receives with rz, replacing files of the "
             "same name\n"
             "  dwpc run modemcfg             patch ktmodem.exe from config.dwv here\n"
             "  dwpc run keytest ALT-M F1     show key words without the desk");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.message = app.help();
    return result;
  } catch (const CLI::ParseError& e) {
    result.message = std::string("dwpc: ") + e.what() + "\nRun with --help for more information.\n";
    result.message_is_error = true;
    result.exit_status = 2;
    return result;
  }

  // Returns a copy of the result with the options still unset, so each check below can refuse with
  // a single return.
  auto fail = [&](const std::string& text) {
    result.message = "dwpc: " + text + "\n";
    result.message_is_error = true;
    result.exit_status = 2;
    return result;
  };
  // An empty path means the option was not given and is passed over. The error_code form of
  // is_directory does not throw, so a path that cannot be examined is refused like one that is not
  // a folder.
  for (const auto& [name, folder] :
       {std::pair{"--drive", &o.drive}, std::pair{"--write-images", &o.images_folder}}) {
    std::error_code ec;
    if (!folder->empty() && !std::filesystem::is_directory(*folder, ec))
      return fail(std::string(name) + ": " + folder->string() + " is not a folder");
  }
  if (!escape_text.empty()) {
    // Without --escape this is skipped and the default byte 0x1D, CTRL-], stays.
    std::optional<std::uint8_t> prefix = prefix_from_name(escape_text);
    if (!prefix)
      return fail("--escape: " + escape_text +
                  " is not a control key from CTRL-A to CTRL-_ (ESC cannot be it)");
    o.escape = *prefix;
  }
  // A flag is needed because o.dos already holds a valid default, so its value could not show that
  // nothing matched.
  bool dos_found = false;
  for (const DosChoice& d : kDosChoices) {
    if (dos_text == d.text) {
      o.dos = d.version;
      dos_found = true;
    }
  }
  if (!dos_found) return fail("--dos: " + dos_text + " is not one of 1.1, 2.1, 3.3");
  bool video_found = false;
  for (const VideoChoice& v : kVideoChoices) {
    if (lower(video_text) == v.text) {
      o.video = v.adapter;
      video_found = true;
    }
  }
  if (!video_found) return fail("--video: " + video_text + " is not one of mda, cga, ega");
  if (std::string why = check_rom_date(o.rom_date); !why.empty())
    return fail("--rom-date: " + o.rom_date + " is not " + why);
  if (!com1_text.empty()) o.com1 = com1_text;
  o.status_line = !no_status;

  // The desk is the default command rather than something the user names, so a conflict with --app
  // shows only as one of the other two being asked for.
  if (o.app && (run->parsed() || !o.images_folder.empty()))
    return fail("--app is for the desk; it cannot go with run or --write-images");
  if (run->parsed()) {
    o.command = DwpcCommand::run;
    // `dwpc run keytest ALT-M F1` ends with program "keytest" and tail " ALT-M F1".
    o.tail = dos_tail(app.remaining());
  } else if (!app.remaining().empty()) {
    // allow_extras keeps CLI11 from refusing stray words itself, so without this check `dwpc foo`
    // would start the desk and ignore foo.
    return fail("unexpected argument " + app.remaining().front() +
                "; run with --help for more information");
  } else if (!o.images_folder.empty()) {
    o.command = DwpcCommand::write_images;
  }
  result.options = o;
  return result;
}

// Copies the checked options and fills in what depends on the host. drive_c has to be set before
// print_file, whose default lies inside it.
pc::MachineConfig machine_config(const DwpcOptions& options) {
  pc::MachineConfig c;
  c.clock = pc::Clock::Kind::real_time;
  c.video = options.video;
  c.dos = options.dos;
  c.rom_date = options.rom_date;
  c.drive_c = options.drive.empty() ? std::filesystem::current_path() : options.drive;
  // The host's clock as a clock card's, in local time.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and becomes
  // 2024 and 3. If the conversion fails, start_time keeps the default of MachineConfig.
  if (localtime_r(&now, &local) != nullptr) {
    c.start_time = pc::CalendarTime{static_cast<std::uint16_t>(local.tm_year + 1900),
                                    static_cast<std::uint8_t>(local.tm_mon + 1),
                                    static_cast<std::uint8_t>(local.tm_mday),
                                    static_cast<std::uint8_t>(local.tm_hour),
                                    static_cast<std::uint8_t>(local.tm_min),
                                    static_cast<std::uint8_t>(local.tm_sec)};
  }
  // --drive demo alone gives demo/PRINTER.OUT. A file named with --print-file is taken as written,
  // so a relative one is not placed under drive C:.
  c.print_file = options.print_file.empty() ? c.drive_c / "PRINTER.OUT" : options.print_file;
  c.print_limit_bytes = options.print_limit_bytes;
  return c;
}

}  // namespace host
