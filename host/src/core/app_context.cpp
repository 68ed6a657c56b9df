/*
 * Fills the application context from build-time configuration and embedded assets, stopping at the
 * first check that fails. The build can run directly or on a thread with a larger stack, where a
 * job record on the caller's stack carries the context in and the outcome back.
 */
#include "app_context.hpp"

#include <pthread.h>

#include <cstring>

#include "embedded_assets.hpp"
#include "update_check.hpp"

namespace nerith::host {
namespace {

constexpr std::size_t k_startup_stack_bytes = 8u * 1024 * 1024;

struct startup_job {
  app_context* ctx;
  std::optional<result<unit>> outcome;
};

void* run_startup_job(void* arg) {
  auto* job = static_cast<startup_job*>(arg);
  // An exception leaving a thread's start function would end the process, so it is turned into a
  // failed outcome.
  try {
    job->outcome.emplace(build_app_context(*job->ctx));
  } catch (const std::exception& e) {
    job->outcome.emplace(fail(std::string("unexpected error: ") + e.what()));
  }
  return nullptr;
}

}  // namespace

result<unit> build_app_context(app_context& ctx) {
  ctx.config = build_app_config();
  // Comparing the version with itself only tests that it parses.
  if (auto v = compare_versions(ctx.config.version, ctx.config.version); !v) {
    return fail("application version is malformed: " + v.error());
  }
  ctx.assets.emplace(embedded_assets());
  if (ctx.assets->find(ctx.config.start_page) == nullptr) {
    return fail("the embedded interface has no " + ctx.config.start_page);
  }
  ctx.permissions = default_permissions(ctx.config.window_label);
  return unit{};
}

result<result<unit>> build_app_context_on_startup_thread(app_context& ctx) {
  // Building the context walks the asset table and JSON; the bigger stack keeps deep recursion in
  // those libraries from overflowing a small default.
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return fail(std::string("cannot prepare thread attributes"));
  const int size_rc = pthread_attr_setstacksize(&attr, k_startup_stack_bytes);
  startup_job job{&ctx, std::nullopt};
  pthread_t thread{};
  const int rc = size_rc == 0 ? pthread_create(&thread, &attr, run_startup_job, &job) : size_rc;
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::string(std::strerror(rc)));
  // The job lives in this frame, so the join must come before returning; it also ensures the
  // outcome is written before it is read.
  pthread_join(thread, nullptr);
  return std::move(*job.outcome);
}

}  // namespace nerith::host
