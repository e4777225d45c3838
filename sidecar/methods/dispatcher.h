// Runs requests from the page on a worker pool, off the network threads.
#pragma once

#include <boost/asio/thread_pool.hpp>

#include "methods/method_table.h"
#include "protocol/server.h"

namespace qp::sidecar {

class Dispatcher : public RpcHandler {
 public:
  // All three must outlive the dispatcher's last request.
  Dispatcher(const MethodTable& table, MethodContext& context, boost::asio::thread_pool& pool)
      : table_(table), context_(context), pool_(pool) {}

  void handle(std::string method, nlohmann::json params, Done done) override;

 private:
  const MethodTable& table_;
  MethodContext& context_;
  boost::asio::thread_pool& pool_;
};

}  // namespace qp::sidecar
