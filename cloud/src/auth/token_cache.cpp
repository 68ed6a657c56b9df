#include "auth/token_cache.hpp"

namespace nerith::auth {

std::optional<common::auth_context> token_cache::find(const std::string& token, std::int64_t now) {
  std::lock_guard lock(m_mutex);
  auto it = m_entries.find(token);
  if (it == m_entries.end()) return std::nullopt;
  if (now < it->second.valid.from || now > it->second.valid.until) {
    m_entries.erase(it);
    return std::nullopt;
  }
  return it->second.who;
}

void token_cache::remember(const std::string& token, const common::auth_context& who,
                           jwt_window valid) {
  if (m_capacity == 0) return;
  std::lock_guard lock(m_mutex);
  // Emptied whole when full: the live clients refill it within a request each, and there is
  // no order to keep up on every hit.
  if (m_entries.size() >= m_capacity && !m_entries.contains(token)) m_entries.clear();
  m_entries.insert_or_assign(token, entry{who, valid});
}

std::size_t token_cache::size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

}  // namespace nerith::auth
