/*
 * Starts the process and runs its event loop. The application description is built first on a
 * thread with a large stack, then the old data directories are migrated. Next the builder gets its
 * facilities, the sidecar state and the hooks, then the app is built and runs. Each start-up
 * failure writes a message to standard error and returns 101; otherwise the event loop's code is
 * returned.
 */
#include "shell/run.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "config/app_description.h"
#include "platform/thread.h"
#include "shell/close_to_hide.h"
#include "shell/dispatcher.h"
#include "shell/migration.h"
#include "shell/navigation_guard.h"
#include "shell/setup.h"
#include "supervisor/sidecar.h"

namespace qp::shell {

namespace {

// 8 MiB, the size named in the error message below.
constexpr std::size_t kDescriptionStack = 8 * 1024 * 1024;

// An unset variable gives nullopt, which stays distinct from an empty value.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

int run(platform::AppBuilder& builder, config::AssetTable assets) {
  // 1. The description, on a thread with a large stack.
  std::shared_ptr<const config::AppDescription> description;
  bool description_failed = false;
  // The lambda writes locals by reference, and the next lines read them, so this call must finish
  // the lambda before it returns.
  auto thread = platform::run_on_thread_with_stack(kDescriptionStack, [&] {
    // Exceptions are caught inside the thread and only raise the flag; the message is written
    // there too.
    try {
      description = std::make_shared<const config::AppDescription>(config::build_context(std::move(assets)));
    } catch (const std::exception& e) {
      std::cerr << "failed to create the application description: " << e.what() << "\n";
      description_failed = true;
    } catch (...) {
      std::cerr << "failed to create the application description\n";
      description_failed = true;
    }
  });
  if (!thread) {
    std::cerr << "unable to create thread with 8MiB stack: " << thread.error() << "\n";
    return 101;
  }
  // The null check also ends start-up if the lambda neither built the description nor raised the
  // flag.
  if (description_failed || !description) return 101;

  // 2. Data-directory migration; never fatal.
  migrate_data_dirs(env("HOME"), description->identifier, std::cerr);

  // 3. Facilities, states and hooks, in this order.
  builder.add_single_instance(&on_second_instance);
  builder.add_process_launch();
  // route_navigation is the navigation hook.
  builder.add_plugin(platform::Plugin{"email-links", &route_navigation});
  builder.add_dialog();
  builder.add_notification();
  builder.add_updater();
  // Launches at login pass --hidden, which setup_app reads to leave the main window hidden.
  builder.add_autostart({"--hidden"});
  // The sidecar state is registered before the build; run_test checks it starts with no handshake.
  builder.states().manage(std::make_shared<supervisor::SidecarState>());
  builder.set_setup(&setup_app);
  builder.on_window_event(&hide_on_close);
  builder.set_invoke_handler(&invoke_handler);

  // 4. Build; a second start hands over and ends in here.
  auto app = builder.build(description);
  if (!app) {
    std::cerr << "error while building the application: " << app.error() << "\n";
    return 101;
  }

  // 5. The event loop.
  return (*app)->run();
}

}  // namespace qp::shell
