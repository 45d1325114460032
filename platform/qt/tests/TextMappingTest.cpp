#include "platform/qt/TextMapping.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace fennelpad::qt {
namespace {

TEST(TextMapping, PlaceholderBuilds) { SUCCEED(); }

}  // namespace
}  // namespace fennelpad::qt
