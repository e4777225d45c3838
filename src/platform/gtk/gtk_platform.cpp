/*
 * Collects what an application registers (arguments, facilities, hooks, plugins) into one
 * AppParts, and in build turns it into a running GtkApp. The add and set methods only record.
 * Nothing touches the desktop until build, which first settles the single-instance claim, then
 * initialises GTK with only the program name, marks the main thread and moves the parts into the
 * GtkApp. Because the parts are moved out, a builder is good for one build.
 */
#include "platform/gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "config/app_description.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/script_engine_tuning.h"
#include "platform/gtk/startup_probe.h"
#include "platform/posix/single_instance.h"

namespace qp::platform::gtk {

namespace {

class GtkBuilder final : public AppBuilder {
 public:
  GtkBuilder(int argc, char** argv) {
    // Still the only thread: the environment may change safely.
    tune_script_engine();
    // A null argv entry becomes an empty string, so args keeps exactly argc entries in order.
    for (int i = 0; i < argc; ++i) parts_.args.emplace_back(argv[i] ? argv[i] : "");
  }

  void add_single_instance(SingleInstanceCallback on_second_instance) override {
    parts_.facilities.push_back(Facility::SingleInstance);
    // A second call replaces the callback but pushes SingleInstance onto facilities again.
    parts_.on_second_instance = std::move(on_second_instance);
  }
  void add_process_launch() override { parts_.facilities.push_back(Facility::ProcessLaunch); }
  void add_plugin(Plugin plugin) override {
    parts_.facilities.push_back(Facility::Plugin);
    // Each plugin also adds one Plugin entry to facilities, so both lists grow in step.
    parts_.plugins.push_back(std::move(plugin));
  }
  void add_dialog() override { parts_.facilities.push_back(Facility::Dialog); }
  void add_notification() override { parts_.facilities.push_back(Facility::Notification); }
  void add_updater() override { parts_.facilities.push_back(Facility::Updater); }
  void add_autostart(std::vector<std::string> launch_args) override {
    parts_.facilities.push_back(Facility::Autostart);
    // A later call replaces the earlier launch arguments.
    parts_.autostart_args = std::move(launch_args);
  }
  StateRegistry& states() override { return *parts_.states; }
  void set_setup(SetupHook hook) override { parts_.setup = std::move(hook); }
  void on_window_event(WindowEventHook hook) override { parts_.window_event = std::move(hook); }
  void set_invoke_handler(InvokeHandler handler) override { parts_.invoke_handler = std::move(handler); }

  Result<std::unique_ptr<App>> build(std::shared_ptr<const config::AppDescription> description) override {
    if (!description) return fail("no application description");
    startup_mark("build");

    // First of all: a second start hands over and ends before it opens anything.
    std::unique_ptr<posix::InstanceLock> instance;
    const auto& f = parts_.facilities;
    // The claim comes before gtk_init_check, so a second start never opens a display connection.
    if (std::find(f.begin(), f.end(), Facility::SingleInstance) != f.end()) {
      auto dir = posix::single_instance_directory();
      if (!dir) return fail(dir.error());
      std::error_code ec;
      std::string cwd = std::filesystem::current_path(ec).string();
      // The arguments and working directory go with the claim, so a running instance can receive
      // them.
      auto claim = posix::claim_single_instance(*dir, description->identifier, {parts_.args, cwd});
      if (!claim) return fail(claim.error());
      // Another instance took the start over; this process ends with status 0 without building an
      // App.
      if (claim->handed_over()) std::exit(0);
      instance = std::move(claim->lock);
    }

    // GTK sees only the program name: the program's own arguments are not GTK options.
    int gtk_argc = 1;
    // With no arguments at all, GTK still needs a program name, so a fixed one stands in.
    std::string program = parts_.args.empty() ? std::string("quillpost") : parts_.args.front();
    // A one-element, null-terminated argv that GTK may rewrite; it points into the local string,
    // which outlives the call.
    char* gtk_args[] = {program.data(), nullptr};
    char** gtk_argv = gtk_args;
    // Without a display this returns a failure instead of letting GTK end the process.
    if (!gtk_init_check(&gtk_argc, &gtk_argv)) return fail("cannot open the display (is DISPLAY set?)");
    mark_main_thread();
    startup_mark("gtk initialised");

    // parts_ is moved out here, so a second build would see moved-from parts.
    return std::unique_ptr<App>(new GtkApp(std::move(parts_), std::move(description), std::move(instance)));
  }

 private:
  AppParts parts_;
};

}  // namespace

std::unique_ptr<AppBuilder> make_builder(int argc, char** argv) { return std::make_unique<GtkBuilder>(argc, argv); }

}  // namespace qp::platform::gtk
