/*
 * Holds the PostgreSQL text for accounts, sessions, refresh tokens and recovery links as
 * compile-time constants. Accounts span auth.users and auth.identities, while each refresh token
 * points at its session through session_id. The two lock statements take row locks that last only
 * until the transaction ends, so they must share a transaction with the updates that depend on
 * them. Swapped tokens are marked revoked rather than deleted, because the reuse check still has
 * to find them.
 */
#pragma once
// The statements of the auth endpoints. Every value is a bound parameter.
namespace nerith::auth::sql {

// Builds the whole user object inside the database and returns it as one text column. json_agg
// over no rows gives null, so the coalesce turns a user without identities into an empty array. A
// ban that has run out is shown as null. A soft-deleted user gives no row at all.
inline constexpr const char* user_json = R"sql(
select json_build_object(
  'id', u.id, 'aud', coalesce(u.aud, ''), 'role', coalesce(u.role, ''),
  'email', coalesce(u.email, ''), 'email_confirmed_at', u.email_confirmed_at,
  'phone', coalesce(u.phone, ''), 'confirmed_at', u.confirmed_at,
  'recovery_sent_at', u.recovery_sent_at, 'last_sign_in_at', u.last_sign_in_at,
  'app_metadata', coalesce(u.raw_app_meta_data, '{}'::jsonb),
  'user_metadata', coalesce(u.raw_user_meta_data, '{}'::jsonb),
  'identities', coalesce((
    select json_agg(json_build_object(
      'identity_id', i.id, 'id', i.provider_id, 'user_id', i.user_id,
      'identity_data', i.identity_data, 'provider', i.provider, 'email', i.email,
      'last_sign_in_at', i.last_sign_in_at, 'created_at', i.created_at,
      'updated_at', i.updated_at) order by i.created_at)
    from auth.identities i where i.user_id = u.id), '[]'::json),
  'created_at', u.created_at, 'updated_at', u.updated_at,
  'banned_until', case when u.banned_until > now() then u.banned_until end,
  'is_anonymous', u.is_anonymous)::text
from auth.users u where u.id = $1::uuid and u.deleted_at is null)sql";

// Lower-casing both sides makes the match ignore case. The third column tells whether a ban is in
// force now: with banned_until null the comparison is null, which coalesce turns into false.
inline constexpr const char* user_by_email = R"sql(
select id, encrypted_password, coalesce(banned_until > now(), false)
from auth.users where lower(email) = lower($1) and deleted_at is null)sql";

// The address counts as confirmed from the start, since email_confirmed_at is set to now(). $3 is
// stored exactly as bound; nothing in the statement hashes it. $4 must be valid JSON or the insert
// fails.
inline constexpr const char* insert_user = R"sql(
insert into auth.users (instance_id, id, aud, role, email, encrypted_password, email_confirmed_at,
                        raw_app_meta_data, raw_user_meta_data, created_at, updated_at,
                        is_sso_user, is_anonymous)
values ('00000000-0000-0000-0000-000000000000', $1::uuid, 'authenticated', 'authenticated', $2,
        $3, now(), '{"provider":"email","providers":["email"]}'::jsonb, $4::jsonb, now(), now(),
        false, false))sql";

// The user id serves as both provider_id (text) and user_id (uuid). A parameter can have only one
// type, so $1 is fixed as text and then cast. The casts inside jsonb_build_object are needed too,
// because that function accepts any type and PostgreSQL could not infer one.
inline constexpr const char* insert_identity = R"sql(
insert into auth.identities (provider_id, user_id, identity_data, provider, last_sign_in_at,
                             created_at, updated_at)
values ($1::text, $1::text::uuid,
        jsonb_build_object('sub', $1::text, 'email', $2::text, 'email_verified', true,
                           'phone_verified', false),
        'email', now(), now(), now()))sql";

inline constexpr const char* touch_sign_in = R"sql(
update auth.users set last_sign_in_at = now(), updated_at = now() where id = $1::uuid)sql";

// $4 is cast to inet, so text that is not an IP address fails the whole insert, while null passes
// through. not_after is not listed among the columns.
inline constexpr const char* insert_session = R"sql(
insert into auth.sessions (id, user_id, created_at, updated_at, aal, refreshed_at, user_agent, ip)
values ($1::uuid, $2::uuid, now(), now(), 'aal1', now(), $3, $4::inet))sql";

// A session past its not_after has ended, even if its row is kept for the record.
inline constexpr const char* session_exists = R"sql(
select 1 from auth.sessions
where id = $1::uuid and user_id = $2::uuid and (not_after is null or not_after > now()))sql";

// Leaves not_after alone, so touching a session that has ended does not revive it.
inline constexpr const char* touch_session = R"sql(
update auth.sessions set refreshed_at = now(), updated_at = now() where id = $1::uuid)sql";

// Returns the row even when the session has ended, so a caller can tell an ended session (true)
// from a missing one (no row). A null not_after means no end and reads as false. Concurrent
// lockers of the same session wait here for each other.
inline constexpr const char* lock_session = R"sql(
select id, coalesce(not_after <= now(), false) from auth.sessions where id = $1::uuid for update)sql";

inline constexpr const char* delete_session = R"sql(
delete from auth.sessions where id = $1::uuid)sql";

inline constexpr const char* delete_user_sessions = R"sql(
delete from auth.sessions where user_id = $1::uuid)sql";

// $2 is the session to keep. A null there would make the comparison null for every row, and
// nothing would be deleted.
inline constexpr const char* delete_other_sessions = R"sql(
delete from auth.sessions where user_id = $1::uuid and id <> $2::uuid)sql";

// Draws the id ahead of the insert, which takes it as $1. Sequence values are not given back on
// rollback, so gaps in the ids are normal.
inline constexpr const char* next_refresh_id = R"sql(
select nextval(pg_get_serial_sequence('auth.refresh_tokens', 'id')))sql";

inline constexpr const char* insert_refresh_token = R"sql(
insert into auth.refresh_tokens (instance_id, id, token, user_id, revoked, created_at, updated_at,
                                 parent, session_id)
values ('00000000-0000-0000-0000-000000000000', $1::bigint, $2, $3, false, now(), now(), $4,
        $5::uuid))sql";

// updated_at of a revoked row is the moment it was swapped: the reuse window starts there.
inline constexpr const char* lock_refresh_token = R"sql(
select id, user_id, revoked, session_id, extract(epoch from clock_timestamp() - updated_at)
from auth.refresh_tokens where token = $1 for update)sql";

// Ids come from a sequence, so the highest one is the token issued last. No row comes back once
// all tokens of the session are revoked.
inline constexpr const char* active_refresh_token = R"sql(
select id, parent from auth.refresh_tokens
where session_id = $1::uuid and not revoked order by id desc limit 1)sql";

// The "not revoked" condition keeps a second call from moving updated_at and so restarting the
// reuse window. With a 10-second window, a token swapped at 12:00:00 and revoked again at 12:00:08
// still runs out at 12:00:10.
inline constexpr const char* revoke_refresh_token = R"sql(
update auth.refresh_tokens set revoked = true, updated_at = now()
where token = $1 and not revoked)sql";

// Skips tokens already revoked, so their swap times stay as they were.
inline constexpr const char* revoke_session_tokens = R"sql(
update auth.refresh_tokens set revoked = true, updated_at = now()
where session_id = $1::uuid and not revoked)sql";

// Revoking the family alone is not enough: its newest tokens were swapped a moment ago and
// would pass the reuse window. Ending the session closes every one of them for good.
inline constexpr const char* end_session = R"sql(
update auth.sessions set not_after = now(), updated_at = now() where id = $1::uuid)sql";

inline constexpr const char* password_of = R"sql(
select encrypted_password from auth.users where id = $1::uuid)sql";

// Clearing recovery_token makes a pending recovery link useless once the password has changed, as
// an equality test never matches null.
inline constexpr const char* set_password = R"sql(
update auth.users set encrypted_password = $2, recovery_token = null, updated_at = now()
where id = $1::uuid)sql";

// The e-mail identity carries the address too; both change together.
inline constexpr const char* set_email = R"sql(
with changed as (
  update auth.users set email = $2::text, updated_at = now() where id = $1::uuid returning id)
update auth.identities
set identity_data = identity_data || jsonb_build_object('email', $2::text), updated_at = now()
where user_id = (select id from changed) and provider = 'email')sql";

// Keys of the new object replace old ones; a key set to null is removed.
inline constexpr const char* merge_user_metadata = R"sql(
update auth.users set raw_user_meta_data = (
    select coalesce(jsonb_object_agg(key, value), '{}'::jsonb)
    from jsonb_each(coalesce(raw_user_meta_data, '{}'::jsonb) || $2::jsonb)
    where value <> 'null'::jsonb),
  updated_at = now()
where id = $1::uuid)sql";

// There is one token column per user, so a new request replaces the earlier link. recovery_sent_at
// starts the period that take_recovery_token measures: with 3600 seconds, a link sent at 12:00:00
// is refused from 13:00:00 on.
inline constexpr const char* set_recovery_token = R"sql(
update auth.users set recovery_token = $2, recovery_sent_at = now(), updated_at = now()
where id = $1::uuid)sql";

// One use only: the digest is cleared in the same statement that accepts it.
inline constexpr const char* take_recovery_token = R"sql(
update auth.users
set recovery_token = null, email_confirmed_at = coalesce(email_confirmed_at, now()),
    updated_at = now()
where recovery_token = $1 and recovery_sent_at > now() - make_interval(secs => $2::double precision)
  and deleted_at is null
returning id)sql";

}  // namespace nerith::auth::sql
