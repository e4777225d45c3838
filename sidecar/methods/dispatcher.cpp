#include "methods/dispatcher.h"

#include <boost/asio/post.hpp>

namespace qp::sidecar {

void Dispatcher::handle(std::string method, nlohmann::json params, Done done) {
  boost::asio::post(pool_, [this, method = std::move(method), params = std::move(params), done = std::move(done)] {
    done(table_.call(context_, method, params));
  });
}

}  // namespace qp::sidecar
