// A second desktop game on the data folder of a running one says so instead of racing it.
#include "app/desktop_app.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

TEST(FolderLock, ASecondGameOnTheSameFolderIsRefusedUntilTheFirstEnds) {
  TempDir dir;
  Options o;
  o.save_dir = dir.path;
  auto first = std::make_unique<Desktop>(o, WindowSize{160, 284, true});
  try {
    Desktop second(o, WindowSize{160, 284, true});
    ADD_FAILURE() << "a second game opened the same folder";
  } catch (const FolderInUse& e) {
    EXPECT_NE(std::string(e.what()).find("already running"), std::string::npos) << e.what();
  }
  TempDir other;
  o.save_dir = other.path;
  EXPECT_NO_THROW(Desktop(o, WindowSize{160, 284, true}));  // another folder is free
  first.reset();
  o.save_dir = dir.path;
  EXPECT_NO_THROW(Desktop(o, WindowSize{160, 284, true}));
}

}  // namespace
}  // namespace q::test
