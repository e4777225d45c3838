// Runs requests from the page on a worker pool, off the network threads, and
// fairly: each connection has its own queue and the workers take from the
// queues in turn, so one connection's flood never delays another's request by
// more than the work already running.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <boost/asio/thread_pool.hpp>

#include "methods/method_table.h"
#include "protocol/server.h"

namespace qp::sidecar {

class Dispatcher : public RpcHandler {
 public:
  // All three must outlive the dispatcher's last request.
  Dispatcher(const MethodTable& table, MethodContext& context, boost::asio::thread_pool& pool)
      : table_(table), context_(context), pool_(pool) {}

  void handle(Lane lane, std::string method, nlohmann::json params, Done done) override;

 private:
  using Job = std::function<void()>;
  void enqueue(Lane lane, Job job);
  // Runs the next job of the lane whose turn it is. One is posted per job.
  void run_next();

  const MethodTable& table_;
  MethodContext& context_;
  boost::asio::thread_pool& pool_;

  std::mutex mutex_;
  std::map<Lane, std::deque<Job>> waiting_;  // guarded by mutex_; only lanes with jobs
  std::deque<Lane> turns_;                   // guarded by mutex_; each lane of waiting_ once
};

}  // namespace qp::sidecar
