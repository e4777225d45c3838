// Runs requests from the page on a worker pool, off the network threads, and
// fairly: each connection has its own queue, the workers take from the queues
// in turn, and no connection holds more than a few workers at once, so one
// connection's flood delays another's request by little more than the one
// request already holding the store.
#pragma once

#include <memory>

#include <boost/asio/thread_pool.hpp>

#include "methods/method_table.h"
#include "protocol/server.h"

namespace qp::sidecar {

class Dispatcher : public RpcHandler {
 public:
  // The table, the context and the pool must outlive the dispatcher's last
  // request; the dispatcher itself may go first. `per_lane` is how many
  // requests of one connection may run at once.
  Dispatcher(const MethodTable& table, MethodContext& context, boost::asio::thread_pool& pool, size_t per_lane = 2);

  void handle(Lane lane, std::string method, nlohmann::json params, Done done) override;

 private:
  struct Lanes;
  const MethodTable& table_;
  MethodContext& context_;
  boost::asio::thread_pool& pool_;
  // Shared with the jobs and timers in the pool, which may outlive this.
  std::shared_ptr<Lanes> lanes_;
};

}  // namespace qp::sidecar
