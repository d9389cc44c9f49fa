/*
 * Checks which activation signal the launcher picks on a tray indicator and how it connects to it,
 * using GObject types made at run time in place of a real indicator library. indicator_type builds
 * a type from a SignalShape; one test asks about such types by signal name and return type, the
 * other emits the signal on an instance and counts the calls. Registered types last for the whole
 * process, so the tests share the types they name alike.
 */
#include "app/linux/launcher_tray.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::app {
namespace {

// An indicator type of a library with one signal of the given name and answer, with the two
// arguments (the pointer's place) that indicator libraries give their activation signal.
struct SignalShape {
  const char* name;
  GType answer;
};

GType indicator_type(const char* type_name, const SignalShape* shape) {
  // GObject refuses to register a name twice, and both tests use KovraTestIndicatorEvent, so a
  // known name returns its first type and the shape given now is ignored.
  if (const GType known = g_type_from_name(type_name))
    return known;
  GTypeInfo info{};
  info.class_size = sizeof(GObjectClass);
  info.instance_size = sizeof(GObject);
  info.class_data = shape;
  // GObject runs this when the class is first needed, not at registration, so the shape must
  // outlive this call; the constexpr shapes have static storage.
  info.class_init = [](gpointer klass, gpointer data) {
    const auto* s = static_cast<const SignalShape*>(data);
    if (s)
      g_signal_new(s->name, G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr,
                   nullptr, s->answer, 2, G_TYPE_INT, G_TYPE_INT);
  };
  return g_type_register_static(G_TYPE_OBJECT, type_name, &info, static_cast<GTypeFlags>(0));
}

constexpr SignalShape kActivateEvent{"activate-event", G_TYPE_NONE};
constexpr SignalShape kActivate{"activate", G_TYPE_NONE};
constexpr SignalShape kAnsweringActivate{"activate", G_TYPE_BOOLEAN};

TEST(PrimaryActivateSignal, TakesEitherNameOfASignalWithoutAnAnswer) {
  struct Case {
    const char* type_name;
    const SignalShape* shape;
    const char* expected;
  };
  for (const auto& c : {
           Case{"KovraTestIndicatorEvent", &kActivateEvent, "activate-event"},
           Case{"KovraTestIndicatorActivate", &kActivate, "activate"},
           Case{"KovraTestIndicatorAnswering", &kAnsweringActivate, nullptr},
           Case{"KovraTestIndicatorNone", nullptr, nullptr},
       }) {
    const char* found = primary_activate_signal(indicator_type(c.type_name, c.shape));
    EXPECT_EQ(found ? std::string(found) : "none", c.expected ? c.expected : "none") << c.type_name;
  }
}

TEST(PrimaryActivateSignal, ALeftClickReachesTheHandlerWithItsData) {
  GObject* indicator =
      G_OBJECT(g_object_new(indicator_type("KovraTestIndicatorEvent", &kActivateEvent), nullptr));
  int opened = 0;
  // The handler must get the pointer given here, not the signal's integers such as 640 and 12: it
  // increments through it once per emission.
  ASSERT_TRUE(connect_primary_activate(
      indicator, [](gpointer data) { ++*static_cast<int*>(data); }, &opened));
  g_signal_emit_by_name(indicator, "activate-event", 640, 12);
  g_signal_emit_by_name(indicator, "activate-event", 0, 0);
  EXPECT_EQ(opened, 2);
  g_object_unref(indicator);

  GObject* plain =
      G_OBJECT(g_object_new(indicator_type("KovraTestIndicatorNone", nullptr), nullptr));
  EXPECT_FALSE(
      connect_primary_activate(plain, [](gpointer data) { ++*static_cast<int*>(data); }, &opened));
  g_object_unref(plain);
}

}  // namespace
}  // namespace kovra::app
