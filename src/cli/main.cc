// numira-cli: the headless face of Numira.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "Usage: numira-cli [--regional it-IT|en-US] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  --version        print the version and exit\n"
    "  --help           print this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string command = argv[1];
  if (command == "--version") {
    std::printf("numira-cli %s\n", NUMIRA_VERSION);
    return 0;
  }
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fprintf(stderr, "numira-cli: unknown command \"%s\"\n\n%s",
               command.c_str(), kUsage);
  return 2;
}
