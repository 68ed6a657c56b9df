-- Projects, their chapters and manuscript settings, chapter versions,
-- memberships and writing events, plus the access helpers every policy uses.

create table if not exists public.events (
  id uuid primary key default gen_random_uuid(),
  name text not null,
  description text,
  cover_url text,
  creator_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  status text not null default 'active',
  is_public boolean not null default false,
  -- Accepted on insert and update so the event dialog can send it, but never
  -- kept: a trigger moves it, hashed, into app_private.event_secrets and
  -- leaves null here, so no reader of this table can learn it.
  password text,
  has_password boolean not null default false,
  start_date timestamptz,
  end_date timestamptz,
  settings jsonb not null default '{}'::jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint events_name_not_blank check (btrim(name) <> ''),
  constraint events_status_check check (status in ('active', 'finished', 'cancelled', 'canceled')),
  constraint events_settings_object check (jsonb_typeof(settings) = 'object'),
  constraint events_dates_order check (start_date is null or end_date is null or end_date >= start_date)
);

create index if not exists events_creator_idx on public.events (creator_id);
create index if not exists events_public_status_idx on public.events (is_public, status);

create table if not exists public.event_hosts (
  id uuid primary key default gen_random_uuid(),
  event_id uuid not null references public.events (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  constraint event_hosts_event_user_key unique (event_id, user_id)
);

create index if not exists event_hosts_user_idx on public.event_hosts (user_id);

-- No grants and no policies: only the definer functions below read or write it.
-- The key is checked at commit, so the event's own insert trigger can store
-- the hash before the event row itself is written.
create table if not exists app_private.event_secrets (
  event_id uuid primary key references public.events (id) on delete cascade deferrable initially deferred,
  password_hash text not null,
  updated_at timestamptz not null default now()
);

-- Writers who gave the right password of a protected event. Creating a
-- project in such an event requires a row here (or being one of its managers).
create table if not exists app_private.event_password_passes (
  event_id uuid not null references public.events (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  passed_at timestamptz not null default now(),
  primary key (event_id, user_id)
);

create table if not exists public.projects (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title text not null default '',
  description text,
  genre text,
  cover_url text,
  cover_position integer,
  event_id uuid references public.events (id) on delete set null,
  notes text not null default '',
  layout_settings jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz default now(),
  constraint projects_cover_position_range check (cover_position is null or cover_position between 0 and 100)
);

create index if not exists projects_user_created_idx on public.projects (user_id, created_at desc);
create index if not exists projects_user_updated_idx on public.projects (user_id, updated_at desc);
create index if not exists projects_event_created_idx on public.projects (event_id, created_at desc);

create table if not exists public.project_members (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'viewer',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint project_members_project_user_key unique (project_id, user_id),
  constraint project_members_role_not_blank check (btrim(role) <> '')
);

create index if not exists project_members_user_idx on public.project_members (user_id);

-- Deletes must carry project_id to subscribers of the membership feed.
alter table public.project_members replica identity full;

create table if not exists public.chapters (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  -- Who created the chapter; a collaborator's chapters stay when their account goes.
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  title text not null default '',
  content text not null default '',
  notes text not null default '',
  order_index integer not null default 0,
  status text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create index if not exists chapters_project_order_idx on public.chapters (project_id, order_index);

create table if not exists public.project_settings (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  page_size text,
  font_family text,
  font_size numeric,
  line_height numeric,
  inner_margin numeric,
  outer_margin numeric,
  indent_enabled boolean,
  indent_value numeric,
  paragraph_spacing numeric,
  header_text text,
  footer_text text,
  show_page_numbers boolean,
  footer_align text,
  header_align text,
  view_mode text,
  spellcheck_enabled boolean,
  drop_cap_size numeric,
  drop_cap_bold boolean,
  drop_cap_italic boolean,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint project_settings_project_id_key unique (project_id)
);

create table if not exists public.chapter_versions (
  id uuid primary key default gen_random_uuid(),
  chapter_id uuid not null references public.chapters (id) on delete cascade,
  content text not null,
  created_at timestamptz not null default now()
);

create index if not exists chapter_versions_chapter_created_idx
  on public.chapter_versions (chapter_id, created_at desc);

-- ---------------------------------------------------------------------------
-- Access helpers. They run as their owner so that a policy on one table can
-- look at another table without that table's policies looking back (which
-- would recurse), and they answer only for the calling user.

-- Membership roles that give read-only access; any other role edits.
create or replace function app_private.is_reader_role(p_role text)
returns boolean
language sql
immutable
set search_path = pg_catalog
as $$
  select lower(btrim(coalesce(p_role, ''))) in ('viewer', 'reader', 'lector');
$$;

create or replace function app_private.is_event_manager(p_event_id uuid)
returns boolean
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select p_event_id is not null and auth.uid() is not null and (
    exists (select 1 from public.events e where e.id = p_event_id and e.creator_id = auth.uid())
    or exists (select 1 from public.event_hosts h where h.event_id = p_event_id and h.user_id = auth.uid())
  );
$$;

-- 'owner', 'editor', 'viewer' (reader membership), 'observer' (creator or
-- co-host of the project's event) or null (no access).
create or replace function app_private.project_access(p_project_id uuid)
returns text
language plpgsql
stable
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
  v_owner uuid;
  v_event uuid;
  v_role text;
begin
  if v_me is null or p_project_id is null then
    return null;
  end if;
  select p.user_id, p.event_id into v_owner, v_event from public.projects p where p.id = p_project_id;
  if not found then
    return null;
  end if;
  if v_owner = v_me then
    return 'owner';
  end if;
  select m.role into v_role from public.project_members m
  where m.project_id = p_project_id and m.user_id = v_me;
  if found then
    return case when app_private.is_reader_role(v_role) then 'viewer' else 'editor' end;
  end if;
  if v_event is not null and app_private.is_event_manager(v_event) then
    return 'observer';
  end if;
  return null;
end;
$$;

create or replace function app_private.can_read_project(p_project_id uuid)
returns boolean
language sql
stable
set search_path = pg_catalog
as $$
  select app_private.project_access(p_project_id) is not null;
$$;

create or replace function app_private.can_write_project(p_project_id uuid)
returns boolean
language sql
stable
set search_path = pg_catalog
as $$
  select coalesce(app_private.project_access(p_project_id) in ('owner', 'editor'), false);
$$;

create or replace function app_private.is_project_owner(p_project_id uuid)
returns boolean
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select auth.uid() is not null
    and exists (select 1 from public.projects p where p.id = p_project_id and p.user_id = auth.uid());
$$;

-- An event is visible to its managers, to anyone signed in when it is listed
-- publicly, and to the writers whose projects (own or shared with them) belong to it.
create or replace function app_private.can_read_event(p_event_id uuid)
returns boolean
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select auth.uid() is not null and (
    exists (select 1 from public.events e where e.id = p_event_id and e.is_public)
    or app_private.is_event_manager(p_event_id)
    or exists (
      select 1 from public.projects p
      where p.event_id = p_event_id
        and (p.user_id = auth.uid()
             or exists (select 1 from public.project_members m
                        where m.project_id = p.id and m.user_id = auth.uid()))
    )
  );
$$;

-- The event gallery: the projects of an event, as cards. Managers see them all;
-- so does every participant (a writer with an own project in the event). Others
-- see the gallery of a visible event only when it has no password, or after
-- they gave the password once.
create or replace function app_private.can_view_event_gallery(p_event_id uuid)
returns boolean
language sql
stable
security definer
set search_path = pg_catalog
as $$
  select p_event_id is not null and auth.uid() is not null and (
    app_private.is_event_manager(p_event_id)
    or exists (select 1 from public.projects p where p.event_id = p_event_id and p.user_id = auth.uid())
    or exists (select 1 from app_private.event_password_passes x
               where x.event_id = p_event_id and x.user_id = auth.uid())
    or (app_private.can_read_event(p_event_id)
        and exists (select 1 from public.events e where e.id = p_event_id and not e.has_password))
  );
$$;

create or replace function app_private.event_is_ended(p_status text, p_end_date timestamptz)
returns boolean
language sql
stable
set search_path = pg_catalog
as $$
  select lower(btrim(coalesce(p_status, ''))) in ('finished', 'cancelled', 'canceled')
    or (p_end_date is not null and p_end_date < now());
$$;

-- ---------------------------------------------------------------------------
-- Row triggers.

create or replace trigger projects_stamp_created
  before insert or update on public.projects
  for each row execute function app_private.stamp_created();
create or replace trigger projects_owner_fixed
  before insert or update on public.projects
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');

-- Projects: editors may change only the workspace columns (notes, canvas layout,
-- edit time); joining an event happens at creation, under the event's rules;
-- leaving it happens only through expulsion or the event's deletion.
create or replace function app_private.check_project_write()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
  v_event public.events%rowtype;
  v_limit text;
  v_count integer;
begin
  if v_me is null then
    return new;
  end if;
  if tg_op = 'INSERT' then
    if new.event_id is not null then
      select * into v_event from public.events where id = new.event_id;
      if not found or not app_private.can_read_event(new.event_id) then
        raise exception 'event not found' using errcode = '42501';
      end if;
      if app_private.event_is_ended(v_event.status, v_event.end_date)
         or (v_event.start_date is not null and v_event.start_date > now()) then
        raise exception 'event_not_open: projects can only be created while the event runs'
          using errcode = 'P0001';
      end if;
      if v_event.has_password and not app_private.is_event_manager(new.event_id)
         and not exists (select 1 from app_private.event_password_passes x
                         where x.event_id = new.event_id and x.user_id = v_me) then
        raise exception 'event_password_required' using errcode = '42501';
      end if;
      v_limit := v_event.settings ->> 'max_projects_per_user';
      if v_limit ~ '^\s*\d+\s*$' then
        -- Serialise concurrent creations of one writer in one event.
        perform pg_advisory_xact_lock(hashtextextended(new.event_id::text || ':' || v_me::text, 0));
        select count(*) into v_count from public.projects
        where event_id = new.event_id and user_id = v_me;
        if v_count >= btrim(v_limit)::integer then
          raise exception 'event_project_limit: the project limit of this event is reached'
            using errcode = 'P0001';
        end if;
      end if;
    end if;
    return new;
  end if;

  if new.event_id is distinct from old.event_id then
    if not (new.event_id is null
            and (not exists (select 1 from public.events where id = old.event_id)
                 or app_private.is_event_manager(old.event_id))) then
      raise exception 'the event of a project cannot be changed' using errcode = '42501';
    end if;
  end if;

  if old.user_id <> v_me then
    if (to_jsonb(new) - array['notes', 'layout_settings', 'updated_at', 'event_id'])
       is distinct from (to_jsonb(old) - array['notes', 'layout_settings', 'updated_at', 'event_id']) then
      raise exception 'only the owner can change the project details' using errcode = '42501';
    end if;
  end if;
  return new;
end;
$$;

create or replace trigger projects_check_write
  before insert or update on public.projects
  for each row execute function app_private.check_project_write();

create or replace trigger chapters_stamp_times
  before insert or update on public.chapters
  for each row execute function app_private.stamp_times();
create or replace trigger chapters_writer_fixed
  before insert or update on public.chapters
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');

create or replace trigger project_settings_stamp_times
  before insert or update on public.project_settings
  for each row execute function app_private.stamp_times();

create or replace trigger chapter_versions_stamp_created
  before insert or update on public.chapter_versions
  for each row execute function app_private.stamp_created();

create or replace trigger project_members_stamp_times
  before insert or update on public.project_members
  for each row execute function app_private.stamp_times();

-- The owner is never a member of their own project, and a membership never
-- moves to another project or person (remove it and invite again instead).
create or replace function app_private.check_project_member()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if tg_op = 'UPDATE' and (new.project_id <> old.project_id or new.user_id <> old.user_id) then
    raise exception 'a membership cannot move to another project or user' using errcode = '42501';
  end if;
  if exists (select 1 from public.projects p where p.id = new.project_id and p.user_id = new.user_id) then
    raise exception 'the owner cannot be a member of their own project' using errcode = '23514';
  end if;
  return new;
end;
$$;

create or replace trigger project_members_check
  before insert or update on public.project_members
  for each row execute function app_private.check_project_member();

create or replace trigger events_stamp_times
  before insert or update on public.events
  for each row execute function app_private.stamp_times();
create or replace trigger events_creator_fixed
  before insert or update on public.events
  for each row execute function app_private.guard_writer_column('creator_id', 'fixed');

-- Event password and status rules. A blank password field keeps the stored one;
-- a new one replaces it. Finished and cancelled are final states.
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

create or replace trigger events_check_write
  before insert or update on public.events
  for each row execute function app_private.check_event_write();

-- The creator is a manager already; a co-host row for them would be noise.
create or replace function app_private.check_event_host()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if exists (select 1 from public.events e where e.id = new.event_id and e.creator_id = new.user_id) then
    raise exception 'the creator is already a manager of the event' using errcode = '23514';
  end if;
  return new;
end;
$$;

create or replace trigger event_hosts_check
  before insert or update on public.event_hosts
  for each row execute function app_private.check_event_host();
create or replace trigger event_hosts_stamp_created
  before insert or update on public.event_hosts
  for each row execute function app_private.stamp_created();
