/*
 * Builds the GTK platform from the arguments and runs the shell with the embedded asset table.
 */
#include "config/asset_table.h"
#include "platform/gtk/gtk_platform.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  auto builder = qp::platform::gtk::make_builder(argc, argv);
  return qp::shell::run(*builder, qp::config::embedded_asset_table());
}
