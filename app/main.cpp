// quillaro: the desktop game, or with --headless the scriptable driver.
#include <fstream>
#include <iostream>
#include <memory>

#include "app/driver.h"

#if QUILLARO_DESKTOP
#include "app/desktop.h"
#endif

// Returns 2 for a bad command line or an unreadable script, and 1 for a folder in use or a build
// that cannot open a window. Otherwise the exit code is that of the front end that ran.
int main(int argc, char** argv) {
  q::Options options;
  try {
    options = q::parse_options(argc, argv);
    // The result is dropped: the call is here so that a bad --set throws while UsageError is still
    // caught.
    q::settings_from(options);
  } catch (const q::UsageError& e) {
    std::cerr << "error: " << e.what() << "\n"
              << "usage: quillaro [--headless [--script FILE] [--http real|scripted]] [--save-dir DIR]"
                 " [--no-lock] [--platform android|ios] [--display-height N] [--seed N] [--set KEY=VALUE]...\n";
    return 2;
  }
  if (!options.headless) {
#if QUILLARO_DESKTOP
    return q::run_desktop(options);
#else
    std::cerr << "this build has no desktop front end; run with --headless\n";
    return 1;
#endif
  }
  q::Driver::Photographer photographer;
  q::Rasteriser rasteriser;
#if QUILLARO_DESKTOP
  photographer = q::photograph_frame;
  rasteriser = q::rasterise;
#endif
  // Declared outside the try so the driver outlives it. Only construction is covered by the catch;
  // run() is called after it.
  std::unique_ptr<q::Driver> made;
  try {
    made = std::make_unique<q::Driver>(options, photographer, rasteriser);
  } catch (const q::FolderInUse& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  q::Driver& driver = *made;
  if (options.script) {
    std::ifstream in(*options.script);
    if (!in) {
      std::cerr << "error: cannot read script " << *options.script << "\n";
      return 2;
    }
    return driver.run(in, std::cout, std::cerr);
  }
  return driver.run(std::cin, std::cout, std::cerr);
}
