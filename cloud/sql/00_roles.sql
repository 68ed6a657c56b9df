-- The database roles every request runs as. Nobody logs in with them: the cloud connects as
-- the cluster's admin and switches role per request (SET LOCAL ROLE), as the hosted gateway does.
-- Applied on every start, so each statement must be safe to repeat.
do $$
declare
  r text;
begin
  foreach r in array array['anon', 'authenticated', 'service_role', 'authenticator', 'postgres',
                           'supabase_auth_admin', 'supabase_storage_admin']
  loop
    if not exists (select 1 from pg_roles where rolname = r) then
      execute format('create role %I nologin', r);
    end if;
  end loop;
end
$$;

-- service_role is the trusted back-office key: row-level security does not apply to it.
alter role service_role bypassrls;
alter role authenticator noinherit;

grant anon, authenticated, service_role to authenticator;
do $$
begin
  -- The connecting admin may already be a superuser; the grant keeps SET ROLE working either way.
  execute format('grant anon, authenticated, service_role to %I', current_user);
end
$$;

-- Functions and tables that migrations create for these roles resolve extensions the way the
-- hosted database does: public first, then the extensions schema.
create schema if not exists extensions;
create extension if not exists pgcrypto with schema extensions;
create extension if not exists "uuid-ossp" with schema extensions;
grant usage on schema extensions to anon, authenticated, service_role;

do $$
begin
  execute format('alter database %I set search_path = "$user", public, extensions', current_database());
  execute format('alter role %I set search_path = "$user", public, extensions', current_user);
end
$$;
set search_path = "$user", public, extensions;
