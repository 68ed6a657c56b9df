-- Shared building blocks: the private helper schema, hashing, and the row
-- triggers every table uses for timestamps and for the columns that name a writer.
--
-- Every file here may be applied again on a database that already has it
-- (the local cloud replays nothing, but a half-applied hosted push can be retried),
-- so objects are created with IF NOT EXISTS / OR REPLACE and policies are dropped first.

create extension if not exists pgcrypto with schema extensions;

-- Helpers that policies call live outside `public`, so the REST interface never
-- offers them as remote functions.
create schema if not exists app_private;
revoke all on schema app_private from public;
grant usage on schema app_private to anon, authenticated, service_role;

-- Text that is not a UUID (a storage folder name, a hand-made id) yields null
-- instead of aborting the statement, so a policy simply does not match.
create or replace function app_private.try_uuid(p_text text)
returns uuid
language plpgsql
immutable
set search_path = pg_catalog
as $$
begin
  if p_text is null or p_text !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' then
    return null;
  end if;
  return p_text::uuid;
end;
$$;

-- `created_at` and `updated_at` belong to the service: whatever a client sends
-- for them is replaced. `updated_at` on `projects` is the exception (the
-- dashboard sorts by the edit time the interface writes), handled there.
create or replace function app_private.stamp_times()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
begin
  if tg_op = 'INSERT' then
    new.created_at := now();
  else
    new.created_at := old.created_at;
  end if;
  new.updated_at := now();
  return new;
end;
$$;

create or replace function app_private.stamp_created()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
begin
  if tg_op = 'INSERT' then
    new.created_at := now();
  else
    new.created_at := old.created_at;
  end if;
  return new;
end;
$$;

-- Columns that name the writer of a row (user_id, creator_id, requester_id).
-- Argument 1: the column name. Argument 2: 'fixed' (set once, at insert) or
-- 'last_writer' (each save may restamp it, but only with the caller's own id).
-- A caller without a user id (service role, maintenance) is not checked.
create or replace function app_private.guard_writer_column()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_col text := tg_argv[0];
  v_mode text := coalesce(tg_argv[1], 'fixed');
  v_me uuid := auth.uid();
  v_new uuid;
  v_old uuid;
begin
  if v_me is null then
    return new;
  end if;
  v_new := (to_jsonb(new) ->> v_col)::uuid;
  if tg_op = 'INSERT' then
    if v_new is null then
      new := jsonb_populate_record(new, jsonb_build_object(v_col, v_me));
    elsif v_new <> v_me then
      raise exception '% must be the signed-in user', v_col using errcode = '42501';
    end if;
    return new;
  end if;
  v_old := (to_jsonb(old) ->> v_col)::uuid;
  if v_new is not distinct from v_old then
    return new;
  end if;
  if v_mode = 'last_writer' and v_new = v_me then
    return new;
  end if;
  raise exception '% cannot be changed to another user', v_col using errcode = '42501';
end;
$$;
