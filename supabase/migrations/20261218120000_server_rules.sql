-- Rules the server holds whatever the client: signing in by user name
-- without handing out addresses, events that stay as they were handed in once
-- over, collaborators who are friends, and the board's picture bucket.

-- ---------------------------------------------------------------------------
-- Signing in by user name.

-- Turning a user name into its e-mail address used to be open to anyone with
-- the public key, and every signed-in writer can list the user names, so every
-- address could be collected. The address is now handed out only to someone
-- who also gives the account's password, and guesses are slowed per account,
-- as event passwords are.
drop function if exists public.lookup_email_for_username(text);

-- Wrong passwords given with a user name, per account. After a few free tries
-- each further wrong one doubles the wait before the next is even checked.
create table if not exists app_private.sign_in_attempts (
  user_id uuid primary key references auth.users (id) on delete cascade,
  failures integer not null default 0,
  blocked_until timestamptz
);

revoke all on app_private.sign_in_attempts from public, anon, authenticated;
grant all on app_private.sign_in_attempts to service_role;

-- Whether a password matches a stored bcrypt hash. The hosted auth service
-- writes "$2a$", the local one "$2b$"; both (and "$2y$") are the same
-- algorithm for any password the auth service accepts, but pgcrypto only
-- knows the "$2a$" spelling, so the hash is read under that name. Anything
-- that is not a bcrypt hash (an account without a password) never matches.
create or replace function app_private.password_matches(p_password text, p_hash text)
returns boolean
language sql
immutable
set search_path = pg_catalog
as $$
  select coalesce(
    p_password is not null
      and p_password <> ''
      and length(p_password) <= 1024
      and p_hash ~ '^\$2[aby]\$[0-9]{2}\$[./A-Za-z0-9]{53}$'
      and extensions.crypt(p_password, '$2a$' || substr(p_hash, 5)) = '$2a$' || substr(p_hash, 5),
    false);
$$;

-- Sign-in by user name. Answers {"status": "unknown"} when no account has
-- that name (names are not secret: sign-up already says when one is taken),
-- {"status": "mismatch"} for a wrong password, and {"status": "match",
-- "email": ...} only for the right one, which the caller then signs in with.
-- While an account's wait runs, no password is checked for it, the right one
-- included, and the caller is told how long to wait.
create or replace function public.resolve_username_sign_in(p_username text, p_password text)
returns jsonb
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_name text := btrim(coalesce(p_username, ''));
  v_id uuid;
  v_email text;
  v_hash text;
  v_attempts app_private.sign_in_attempts%rowtype;
begin
  if v_name = '' or length(v_name) > 256 then
    return jsonb_build_object('status', 'unknown');
  end if;
  select u.id, u.email, u.encrypted_password into v_id, v_email, v_hash
  from public.profiles p
  join auth.users u on u.id = p.id
  where lower(p.username) = lower(v_name)
  limit 1;
  if not found then
    return jsonb_build_object('status', 'unknown');
  end if;

  -- One guess at a time per account, so parallel guesses cannot all slip in
  -- before the first of them is counted.
  insert into app_private.sign_in_attempts (user_id) values (v_id) on conflict do nothing;
  select * into v_attempts from app_private.sign_in_attempts a where a.user_id = v_id for update;
  if v_attempts.blocked_until is not null and v_attempts.blocked_until > now() then
    raise exception 'sign_in_wait: too many wrong passwords, try again in % seconds',
      ceil(extract(epoch from v_attempts.blocked_until - now()))::integer
      using errcode = 'P0001';
  end if;

  if not app_private.password_matches(p_password, v_hash) then
    update app_private.sign_in_attempts a
    set failures = a.failures + 1,
        blocked_until = now() + app_private.event_password_wait(a.failures + 1)
    where a.user_id = v_id;
    return jsonb_build_object('status', 'mismatch');
  end if;

  delete from app_private.sign_in_attempts a where a.user_id = v_id;
  return jsonb_build_object('status', 'match', 'email', v_email);
end;
$$;

revoke all on function app_private.password_matches(text, text) from public, anon, authenticated;
revoke all on function public.resolve_username_sign_in(text, text) from public;
grant execute on function public.resolve_username_sign_in(text, text) to anon, authenticated, service_role;

-- ---------------------------------------------------------------------------
-- Ended events: their projects stay as they were handed in.

-- The project a row of project content belongs to; a version goes by its chapter.
create or replace function app_private.content_row_project(p_table text, p_row jsonb)
returns uuid
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select case
    when p_table = 'chapter_versions' then
      (select c.project_id from public.chapters c
       where c.id = app_private.try_uuid(p_row ->> 'chapter_id'))
    else app_private.try_uuid(p_row ->> 'project_id')
  end;
$$;

-- Chapters already stop at the end; the rest of a project's content follows
-- the same rule, for its owner as much as its collaborators. A row leaving
-- with its whole project is let go: the project is no longer there to look
-- at, and its author may always delete it. Writes by the service itself (no
-- signed-in caller) are maintenance and pass.
create or replace function app_private.refuse_content_after_event_end()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if auth.uid() is null then
    return case when tg_op = 'DELETE' then old else new end;
  end if;
  if tg_op in ('UPDATE', 'DELETE')
     and app_private.project_event_ended(app_private.content_row_project(tg_table_name, to_jsonb(old))) then
    raise exception 'event_ended: the event has ended and its projects are read-only'
      using errcode = '42501';
  end if;
  if tg_op in ('INSERT', 'UPDATE')
     and app_private.project_event_ended(app_private.content_row_project(tg_table_name, to_jsonb(new))) then
    raise exception 'event_ended: the event has ended and its projects are read-only'
      using errcode = '42501';
  end if;
  return case when tg_op = 'DELETE' then old else new end;
end;
$$;

do $$
declare
  t text;
begin
  foreach t in array array[
    'wiki_characters', 'wiki_locations', 'power_systems', 'wiki_factions', 'wiki_bestiary',
    'wiki_flora', 'wiki_artifacts', 'wiki_free_notes', 'blueprint_canvas', 'comparator_characters',
    'project_settings', 'project_goals', 'chapter_versions'
  ] loop
    execute format('create or replace trigger %I before insert or update or delete on public.%I '
                   'for each row execute function app_private.refuse_content_after_event_end()',
                   t || '_event_ended', t);
  end loop;
end;
$$;

-- The project row itself (its notes, canvas layout, details, edit time) is
-- frozen too. Only leaving the event changes it: an organiser's expulsion or
-- the event's deletion, after which the project is its author's again.
create or replace function app_private.refuse_project_change_after_event_end()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if auth.uid() is not null
     and app_private.project_event_ended(old.id)
     and (to_jsonb(new) - 'event_id') is distinct from (to_jsonb(old) - 'event_id') then
    raise exception 'event_ended: the event has ended and its projects are read-only'
      using errcode = '42501';
  end if;
  return new;
end;
$$;

create or replace trigger projects_event_ended
  before update on public.projects
  for each row execute function app_private.refuse_project_change_after_event_end();

-- The event itself. Once over (by status or by its end date) it keeps every
-- field; the one change left is the end itself: a still-active event past its
-- end date being marked finished or cancelled, nothing else with it. A new
-- password shuts out everyone who gave the old one: their passes go with it.
create or replace function app_private.check_event_write()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_password text := nullif(btrim(coalesce(new.password, '')), '');
  v_unchanged boolean;
begin
  if tg_op = 'INSERT' then
    if auth.uid() is not null and new.status <> 'active' then
      raise exception 'a new event is active' using errcode = '23514';
    end if;
    new.has_password := v_password is not null;
  else
    if lower(old.status) <> 'active' and new.status is distinct from old.status then
      raise exception 'a finished or cancelled event cannot change its status' using errcode = '23514';
    end if;
    v_unchanged := v_password is null
      and (to_jsonb(new) - array['status', 'updated_at', 'password', 'has_password'])
          = (to_jsonb(old) - array['status', 'updated_at', 'password', 'has_password']);
    if auth.uid() is not null and not app_private.is_event_manager(old.id) then
      -- Not a manager: only the automatic end of an event past its end date.
      if not (lower(old.status) = 'active' and new.status = 'finished'
              and old.end_date is not null and old.end_date < now() and v_unchanged) then
        raise exception 'only the event organisers can change the event' using errcode = '42501';
      end if;
    end if;
    if auth.uid() is not null and app_private.event_is_ended(old.status, old.end_date)
       and not (lower(btrim(old.status)) = 'active'
                and new.status in ('finished', 'cancelled', 'canceled')
                and v_unchanged) then
      raise exception 'event_ended: the event has ended and can no longer be changed'
        using errcode = '42501';
    end if;
    new.has_password := old.has_password or v_password is not null;
  end if;
  new.password := null;
  if v_password is not null then
    insert into app_private.event_secrets (event_id, password_hash, updated_at)
    values (new.id, extensions.crypt(v_password, extensions.gen_salt('bf', 10)), now())
    on conflict (event_id) do update
      set password_hash = excluded.password_hash, updated_at = excluded.updated_at;
    if tg_op = 'UPDATE' then
      delete from app_private.event_password_passes x where x.event_id = new.id;
    end if;
  end if;
  return new;
end;
$$;

-- Co-hosts: friends of the inviting organiser only, and none once the event
-- is over (a late co-host would read every participant's project).
create or replace function app_private.check_event_host()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
begin
  if exists (select 1 from public.events e where e.id = new.event_id and e.creator_id = new.user_id) then
    raise exception 'the creator is already a manager of the event' using errcode = '23514';
  end if;
  if v_me is not null and exists (
    select 1 from public.events e
    where e.id = new.event_id and app_private.event_is_ended(e.status, e.end_date)
  ) then
    raise exception 'event_ended: the event has ended and can no longer be changed'
      using errcode = '42501';
  end if;
  if v_me is not null and new.user_id <> v_me and not exists (
    select 1 from public.friendships f
    where f.status = 'accepted'
      and ((f.requester_id = v_me and f.addressee_id = new.user_id)
           or (f.requester_id = new.user_id and f.addressee_id = v_me))
  ) then
    raise exception 'not_a_friend: only friends can be invited as co-hosts' using errcode = '42501';
  end if;
  return new;
end;
$$;

-- ---------------------------------------------------------------------------
-- Collaborators.

-- A membership puts a project among someone's shared projects, title, cover
-- and all, so an owner may only bring in a writer who accepted their
-- friendship (the sharing screen offers no one else). Event organisers read
-- a participant's project as observers and need no membership. The owner is
-- never a member of their own project, and a membership never moves to
-- another project or person (remove it and invite again instead).
create or replace function app_private.check_project_member()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_owner uuid;
begin
  if tg_op = 'UPDATE' and (new.project_id <> old.project_id or new.user_id <> old.user_id) then
    raise exception 'a membership cannot move to another project or user' using errcode = '42501';
  end if;
  select p.user_id into v_owner from public.projects p where p.id = new.project_id;
  if v_owner = new.user_id then
    raise exception 'the owner cannot be a member of their own project' using errcode = '23514';
  end if;
  if tg_op = 'INSERT' and auth.uid() is not null and not exists (
    select 1 from public.friendships f
    where f.status = 'accepted'
      and ((f.requester_id = v_owner and f.addressee_id = new.user_id)
           or (f.requester_id = new.user_id and f.addressee_id = v_owner))
  ) then
    raise exception 'not_a_friend: only friends can be added to a project' using errcode = '42501';
  end if;
  return new;
end;
$$;

-- ---------------------------------------------------------------------------
-- Function rights.

revoke all on function app_private.content_row_project(text, jsonb) from public;
revoke all on function app_private.refuse_content_after_event_end() from public;
revoke all on function app_private.refuse_project_change_after_event_end() from public;
grant execute on function app_private.content_row_project(text, jsonb) to authenticated, service_role;

-- ---------------------------------------------------------------------------
-- The board's pictures: images of at most 10 MiB, like the wiki's, so the
-- public bucket cannot be used to serve pages or other files.
update storage.buckets
set file_size_limit = 10485760, allowed_mime_types = array['image/*']
where id = 'blueprint_assets';
