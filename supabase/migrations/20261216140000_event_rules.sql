-- Writing events, held by the server: closing an event past its end date is a
-- remote function, not a direct update any viewer may make; the gallery of an
-- event hands out card fields only; password guesses are slowed per writer and
-- event; a co-host must be a friend of the organiser who invites them; and the
-- chapters of a project in a closed event, or past the event's chapter limit,
-- are refused.

-- ---------------------------------------------------------------------------
-- Closing an event past its end date.

-- Viewers used to close such an event with a direct update that a policy let
-- through. The only change they need is the one below, so the table itself
-- goes back to its organisers.
drop policy if exists events_update_auto_end on public.events;

create or replace function app_private.check_event_write()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_password text := nullif(btrim(coalesce(new.password, '')), '');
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
    new.has_password := old.has_password or v_password is not null;
  end if;
  new.password := null;
  if v_password is not null then
    insert into app_private.event_secrets (event_id, password_hash, updated_at)
    values (new.id, extensions.crypt(v_password, extensions.gen_salt('bf', 10)), now())
    on conflict (event_id) do update
      set password_hash = excluded.password_hash, updated_at = excluded.updated_at;
  end if;
  return new;
end;
$$;

-- Marks a still-active event whose end date has passed as finished. Anyone who
-- can see the event may ask; the answer says whether this call closed it. An
-- event that is running, or already closed, is left as it is.
create or replace function public.end_expired_event(p_event_id uuid)
returns boolean
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
begin
  if p_event_id is null then
    raise exception 'invalid_event_id' using errcode = '22023';
  end if;
  if not exists (select 1 from public.events e where e.id = p_event_id)
     or not app_private.can_read_event(p_event_id) then
    raise exception 'event_not_found' using errcode = 'P0002';
  end if;
  update public.events
  set status = 'finished'
  where id = p_event_id
    and lower(btrim(status)) = 'active'
    and end_date is not null
    and end_date < now();
  return found;
end;
$$;

-- ---------------------------------------------------------------------------
-- The event gallery.

-- Participants and visitors saw the gallery through the projects table itself,
-- which also handed them each project's notes and canvas layout. The table now
-- shows a project only to those with access to it (owner, members, the event's
-- organisers); the gallery reads its cards here.
drop policy if exists projects_select on public.projects;
create policy projects_select on public.projects
  for select to authenticated
  using (user_id = auth.uid() or app_private.can_read_project(id));

-- The cards of an event's gallery, newest first, with each author's avatar and
-- user name. Empty for a writer who may not see the gallery.
create or replace function public.event_gallery(p_event_id uuid)
returns table (
  id uuid,
  user_id uuid,
  event_id uuid,
  title text,
  description text,
  genre text,
  cover_url text,
  cover_position integer,
  created_at timestamptz,
  updated_at timestamptz,
  owner_username text,
  owner_avatar_url text
)
language plpgsql
stable
security definer
set search_path = pg_catalog
as $$
begin
  perform app_private.require_user();
  if not app_private.can_view_event_gallery(p_event_id) then
    return;
  end if;
  return query
    select p.id, p.user_id, p.event_id, p.title, p.description, p.genre, p.cover_url,
           p.cover_position, p.created_at, p.updated_at, pr.username, pr.avatar_url
    from public.projects p
    left join public.profiles pr on pr.id = p.user_id
    where p.event_id = p_event_id
    order by p.created_at desc;
end;
$$;

-- ---------------------------------------------------------------------------
-- Event passwords.

-- Wrong guesses per writer and event. After a few free tries each further
-- wrong guess doubles the wait before the next one is even checked.
create table if not exists app_private.event_password_attempts (
  event_id uuid not null references public.events (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  failures integer not null default 0,
  blocked_until timestamptz,
  primary key (event_id, user_id)
);

revoke all on app_private.event_password_attempts from public, anon, authenticated;
grant all on app_private.event_password_attempts to service_role;

-- How many wrong guesses cost nothing, and the first and longest waits after them.
create or replace function app_private.event_password_wait(p_failures integer)
returns interval
language sql
immutable
set search_path = pg_catalog
as $$
  select case
    when p_failures < 5 then interval '0'
    else least(interval '15 minutes', interval '30 seconds' * power(2, least(p_failures - 5, 10)))
  end;
$$;

-- Answers only whether the password matches. A match is remembered so the
-- writer may then create projects in the event and see its gallery, and it
-- clears the writer's wrong guesses. While a wait is running no guess is
-- checked at all, the right one included, and the caller is told to wait.
create or replace function public.check_event_password(p_event_id uuid, p_password text)
returns boolean
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_hash text;
  v_has_password boolean;
  v_password text := btrim(coalesce(p_password, ''));
  v_attempts app_private.event_password_attempts%rowtype;
begin
  if p_event_id is null then
    raise exception 'invalid_event_id' using errcode = '22023';
  end if;
  select e.has_password into v_has_password from public.events e where e.id = p_event_id;
  if not found or not app_private.can_read_event(p_event_id) then
    raise exception 'event_not_found' using errcode = 'P0002';
  end if;
  if not v_has_password then
    return true;
  end if;

  -- One guess at a time per writer and event, so parallel guesses cannot all
  -- slip in before the first of them is counted.
  insert into app_private.event_password_attempts (event_id, user_id)
  values (p_event_id, v_me)
  on conflict do nothing;
  select * into v_attempts from app_private.event_password_attempts a
  where a.event_id = p_event_id and a.user_id = v_me
  for update;
  if v_attempts.blocked_until is not null and v_attempts.blocked_until > now() then
    raise exception 'event_password_wait: too many wrong passwords, try again in % seconds',
      ceil(extract(epoch from v_attempts.blocked_until - now()))::integer
      using errcode = 'P0001';
  end if;

  select s.password_hash into v_hash from app_private.event_secrets s where s.event_id = p_event_id;
  if v_hash is null or v_password = '' or length(v_password) > 1024
     or extensions.crypt(v_password, v_hash) <> v_hash then
    update app_private.event_password_attempts a
    set failures = a.failures + 1,
        blocked_until = now() + app_private.event_password_wait(a.failures + 1)
    where a.event_id = p_event_id and a.user_id = v_me;
    return false;
  end if;

  delete from app_private.event_password_attempts a
  where a.event_id = p_event_id and a.user_id = v_me;
  insert into app_private.event_password_passes (event_id, user_id)
  values (p_event_id, v_me)
  on conflict do nothing;
  return true;
end;
$$;

-- ---------------------------------------------------------------------------
-- Co-hosts.

-- A co-host reads every project of the event, so an organiser may only bring
-- in a writer they are friends with; the creator is a manager already.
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
-- Chapters of event projects.

-- A whole number of at least 1 in the event's settings (stored as a number or
-- as its text), or null for no limit.
create or replace function app_private.event_limit(p_settings jsonb, p_key text)
returns integer
language sql
immutable
set search_path = pg_catalog
as $$
  select case
    when btrim(coalesce(p_settings ->> p_key, '')) ~ '^\d{1,9}$'
         and btrim(p_settings ->> p_key)::integer > 0
      then btrim(p_settings ->> p_key)::integer
  end;
$$;

-- Once an event is finished or cancelled its projects are kept as they were
-- handed in; while it runs, a chapter limit caps how many chapters a project
-- may have. The canvas shows the same rules; these hold for any client. A
-- project deleted with its chapters is no longer there to look at, and its
-- chapters go with it.
create or replace function app_private.check_chapter_event_rules()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_project uuid := case when tg_op = 'DELETE' then old.project_id else new.project_id end;
  v_status text;
  v_settings jsonb;
  v_limit integer;
  v_count integer;
begin
  if auth.uid() is null then
    return case when tg_op = 'DELETE' then old else new end;
  end if;
  select e.status, e.settings into v_status, v_settings
  from public.projects p join public.events e on e.id = p.event_id
  where p.id = v_project;
  if found and lower(btrim(v_status)) in ('finished', 'cancelled', 'canceled') then
    raise exception 'event_ended: the event has ended and its projects are read-only'
      using errcode = '42501';
  end if;
  if tg_op = 'DELETE' then
    return old;
  end if;
  if tg_op = 'UPDATE' and new.project_id = old.project_id then
    return new;
  end if;
  v_limit := app_private.event_limit(v_settings, 'chapter_limit');
  if v_limit is not null then
    -- Serialise chapter creation in one project so two screens cannot both
    -- take the last place.
    perform pg_advisory_xact_lock(hashtextextended('chapters:' || v_project::text, 0));
    select count(*) into v_count from public.chapters c where c.project_id = v_project;
    if v_count >= v_limit then
      raise exception 'event_chapter_limit: this event allows % chapters per project', v_limit
        using errcode = 'P0001';
    end if;
  end if;
  return new;
end;
$$;

create or replace trigger chapters_event_rules
  before insert or update or delete on public.chapters
  for each row execute function app_private.check_chapter_event_rules();

-- ---------------------------------------------------------------------------
-- Function rights.

revoke all on function app_private.event_password_wait(integer) from public;
revoke all on function app_private.event_limit(jsonb, text) from public;
revoke all on function app_private.check_chapter_event_rules() from public;
grant execute on function app_private.event_password_wait(integer) to authenticated, service_role;
grant execute on function app_private.event_limit(jsonb, text) to authenticated, service_role;

revoke all on function public.end_expired_event(uuid) from public;
revoke all on function public.event_gallery(uuid) from public;
grant execute on function public.end_expired_event(uuid) to authenticated, service_role;
grant execute on function public.event_gallery(uuid) to authenticated, service_role;
revoke execute on function public.end_expired_event(uuid) from anon;
revoke execute on function public.event_gallery(uuid) from anon;
