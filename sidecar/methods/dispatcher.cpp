#include "methods/dispatcher.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace qp::sidecar {

struct Dispatcher::Lanes : std::enable_shared_from_this<Lanes> {
  using Job = std::function<void()>;
  Lanes(boost::asio::thread_pool& p, size_t share) : pool(p), per_lane(share) {}

  boost::asio::thread_pool& pool;
  const size_t per_lane;
  std::mutex mutex;
  std::map<Lane, std::deque<Job>> waiting;  // guarded by mutex; only lanes with jobs
  std::deque<Lane> turns;                   // guarded by mutex; each lane of `waiting` once
  std::map<Lane, size_t> running;           // guarded by mutex; only lanes with jobs running

  void enqueue(Lane lane, Job job) {
    {
      std::lock_guard lock(mutex);
      auto& queue = waiting[lane];
      if (queue.empty()) turns.push_back(lane);
      queue.push_back(std::move(job));
    }
    post_turn();
  }

  void post_turn() {
    boost::asio::post(pool, [self = shared_from_this()] { self->run_next(); });
  }

  // Runs the next job of the first lane in turn that is below its share, if
  // any. Posted once per job queued and once per job finished, so a job held
  // back by its lane's share runs when one of that lane's jobs ends.
  void run_next() {
    Job job;
    Lane lane = 0;
    {
      std::lock_guard lock(mutex);
      auto turn = std::find_if(turns.begin(), turns.end(), [this](Lane l) {
        auto r = running.find(l);
        return r == running.end() || r->second < per_lane;
      });
      if (turn == turns.end()) return;
      lane = *turn;
      turns.erase(turn);
      auto it = waiting.find(lane);
      job = std::move(it->second.front());
      it->second.pop_front();
      if (it->second.empty()) {
        waiting.erase(it);
      } else {
        turns.push_back(lane);
      }
      ++running[lane];
    }
    job();
    {
      std::lock_guard lock(mutex);
      if (--running[lane] == 0) running.erase(lane);
    }
    post_turn();
  }
};

Dispatcher::Dispatcher(const MethodTable& table, MethodContext& context, boost::asio::thread_pool& pool,
                       size_t per_lane)
    : table_(table), context_(context), pool_(pool), lanes_(std::make_shared<Lanes>(pool, std::max<size_t>(1, per_lane))) {}

void Dispatcher::handle(Lane lane, std::string method, nlohmann::json params, Done done) {
  auto fault = context_.faults->take(method);
  auto run = [&table = table_, &context = context_, method = std::move(method), params = std::move(params),
              done = std::move(done), message = fault ? fault->message : std::nullopt]() mutable {
    if (message) return done(MethodResult(fail(*message)));
    table.call_async(context, method, params, std::move(done));
  };
  if (!fault || fault->delay_ms <= 0) {
    lanes_->enqueue(lane, std::move(run));
    return;
  }
  // A late answer waits on a timer, not on a worker.
  auto timer = std::make_shared<boost::asio::steady_timer>(pool_.get_executor(),
                                                           std::chrono::milliseconds(fault->delay_ms));
  timer->async_wait([lanes = lanes_, lane, timer, run = std::move(run)](const boost::system::error_code&) mutable {
    lanes->enqueue(lane, std::move(run));
  });
}

}  // namespace qp::sidecar
