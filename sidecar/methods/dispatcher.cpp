#include "methods/dispatcher.h"

#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace qp::sidecar {

void Dispatcher::handle(std::string method, nlohmann::json params, Done done) {
  auto fault = context_.faults->take(method);
  auto run = [this, method = std::move(method), params = std::move(params), done = std::move(done),
              message = fault ? fault->message : std::nullopt]() mutable {
    if (message) return done(MethodResult(fail(*message)));
    table_.call_async(context_, method, params, std::move(done));
  };
  if (!fault || fault->delay_ms <= 0) {
    boost::asio::post(pool_, std::move(run));
    return;
  }
  // A late answer waits on a timer, not on a worker.
  auto timer = std::make_shared<boost::asio::steady_timer>(pool_.get_executor(),
                                                           std::chrono::milliseconds(fault->delay_ms));
  timer->async_wait([timer, run = std::move(run)](const boost::system::error_code&) mutable { run(); });
}

}  // namespace qp::sidecar
