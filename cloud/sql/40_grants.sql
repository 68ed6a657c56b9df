-- Everything in public is reachable by the three request roles; row-level security is what
-- protects the rows. Tables, functions and sequences created later by migrations (run by the
-- same admin role) get the same grants through default privileges.
grant usage on schema public to anon, authenticated, service_role;
grant all on all tables in schema public to anon, authenticated, service_role;
grant all on all functions in schema public to anon, authenticated, service_role;
grant all on all sequences in schema public to anon, authenticated, service_role;
alter default privileges in schema public grant all on tables to anon, authenticated, service_role;
alter default privileges in schema public grant all on functions to anon, authenticated, service_role;
alter default privileges in schema public grant all on sequences to anon, authenticated, service_role;

-- Bookkeeping of the cloud itself, out of every request role's reach.
create schema if not exists nerith_meta;
revoke all on schema nerith_meta from public;
create table if not exists nerith_meta.applied_migrations (
  name text primary key,
  checksum text not null,
  applied_at timestamptz not null default now()
);
