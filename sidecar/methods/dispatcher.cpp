#include "methods/dispatcher.h"

#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace qp::sidecar {

void Dispatcher::handle(Lane lane, std::string method, nlohmann::json params, Done done) {
  auto fault = context_.faults->take(method);
  auto run = [this, method = std::move(method), params = std::move(params), done = std::move(done),
              message = fault ? fault->message : std::nullopt]() mutable {
    done(message ? MethodResult(fail(*message)) : table_.call(context_, method, params));
  };
  if (!fault || fault->delay_ms <= 0) {
    enqueue(lane, std::move(run));
    return;
  }
  // A late answer waits on a timer, not on a worker.
  auto timer = std::make_shared<boost::asio::steady_timer>(pool_.get_executor(),
                                                           std::chrono::milliseconds(fault->delay_ms));
  timer->async_wait([this, lane, timer, run = std::move(run)](const boost::system::error_code&) mutable {
    enqueue(lane, std::move(run));
  });
}

void Dispatcher::enqueue(Lane lane, Job job) {
  {
    std::lock_guard lock(mutex_);
    auto& queue = waiting_[lane];
    if (queue.empty()) turns_.push_back(lane);
    queue.push_back(std::move(job));
  }
  boost::asio::post(pool_, [this] { run_next(); });
}

void Dispatcher::run_next() {
  Job job;
  {
    std::lock_guard lock(mutex_);
    Lane lane = turns_.front();
    turns_.pop_front();
    auto it = waiting_.find(lane);
    job = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) {
      waiting_.erase(it);
    } else {
      turns_.push_back(lane);
    }
  }
  job();
}

}  // namespace qp::sidecar
