-- Accounts: the public profile, the private preferences row and friendships.

create table if not exists public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  username text,
  avatar_url text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint profiles_username_not_blank check (username is null or btrim(username) <> '')
);

-- User names are unique whatever their letter case: "Ana" and "ana" would be
-- the same sign-in identifier. The index name carries "username" so a clash
-- reads "duplicate key ... profiles_username_lower_key" to the sign-in screen.
create unique index if not exists profiles_username_lower_key on public.profiles (lower(username));

create or replace trigger profiles_stamp_times
  before insert or update on public.profiles
  for each row execute function app_private.stamp_times();

create table if not exists public.user_profiles (
  user_id uuid primary key references auth.users (id) on delete cascade,
  accept_friend_requests boolean not null default true,
  profile_public boolean not null default false,
  privacy_show_email boolean not null default false,
  privacy_show_avatar boolean not null default false,
  privacy_show_friends boolean not null default false,
  privacy_show_projects boolean not null default false,
  privacy_public_project_ids text[] not null default '{}',
  app_theme text,
  app_language text,
  app_logo_variant text,
  app_chrome_position text,
  app_chrome_appearance text,
  app_header_nav_labels text,
  app_menu_visibility jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint user_profiles_app_language_check check (app_language is null or app_language in ('es', 'en')),
  constraint user_profiles_app_theme_check
    check (app_theme is null or app_theme in ('light', 'dark', 'navy', 'coral', 'sky', 'mint', 'sun')),
  constraint user_profiles_app_logo_variant_check
    check (app_logo_variant is null or app_logo_variant in ('normal', 'carbon', 'invertido', 'marmol')),
  constraint user_profiles_app_chrome_position_check
    check (app_chrome_position is null or app_chrome_position in ('top', 'bottom', 'left', 'right')),
  constraint user_profiles_app_chrome_appearance_check
    check (app_chrome_appearance is null or app_chrome_appearance in ('fixed', 'floating')),
  constraint user_profiles_app_header_nav_labels_check
    check (app_header_nav_labels is null or app_header_nav_labels in ('icons_hover', 'icons_labels')),
  constraint user_profiles_app_menu_visibility_check
    check (app_menu_visibility is null or jsonb_typeof(app_menu_visibility) = 'object')
);

create or replace trigger user_profiles_stamp_times
  before insert or update on public.user_profiles
  for each row execute function app_private.stamp_times();

create table if not exists public.friendships (
  id uuid primary key default gen_random_uuid(),
  requester_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  addressee_id uuid not null references auth.users (id) on delete cascade,
  status text not null default 'pending',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint friendships_status_check check (status in ('pending', 'accepted')),
  constraint friendships_not_self check (requester_id <> addressee_id)
);

-- One row per pair, whichever of the two asked first.
create unique index if not exists friendships_pair_key
  on public.friendships (least(requester_id, addressee_id), greatest(requester_id, addressee_id));
create index if not exists friendships_requester_idx on public.friendships (requester_id);
create index if not exists friendships_addressee_idx on public.friendships (addressee_id);

create or replace trigger friendships_stamp_times
  before insert or update on public.friendships
  for each row execute function app_private.stamp_times();

create or replace trigger friendships_requester_is_caller
  before insert or update on public.friendships
  for each row execute function app_private.guard_writer_column('requester_id', 'fixed');

-- A request is refused when the addressee has switched requests off; only the
-- status may change afterwards, and only from pending to accepted.
create or replace function app_private.check_friendship()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if tg_op = 'INSERT' then
    if new.status <> 'pending' and auth.uid() is not null then
      raise exception 'a friend request starts as pending' using errcode = '42501';
    end if;
    if exists (
      select 1 from public.user_profiles up
      where up.user_id = new.addressee_id and up.accept_friend_requests = false
    ) then
      raise exception 'friend_requests_disabled: this user does not accept friend requests'
        using errcode = 'P0001';
    end if;
    return new;
  end if;
  if new.requester_id <> old.requester_id or new.addressee_id <> old.addressee_id then
    raise exception 'the people of a friendship cannot be changed' using errcode = '42501';
  end if;
  if old.status = 'accepted' and new.status <> 'accepted' then
    raise exception 'an accepted friendship can only be removed' using errcode = '42501';
  end if;
  return new;
end;
$$;

create or replace trigger friendships_check
  before insert or update on public.friendships
  for each row execute function app_private.check_friendship();

-- A profile cannot be public without a user name: the public page is addressed by it.
create or replace function app_private.check_user_profile()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if new.profile_public and (tg_op = 'INSERT' or not old.profile_public) then
    if not exists (
      select 1 from public.profiles p
      where p.id = new.user_id and p.username is not null and btrim(p.username) <> ''
    ) then
      raise exception 'no_username: set a username before making your profile public'
        using errcode = 'P0001';
    end if;
  end if;
  -- Only the writer's own projects may be listed on the public page.
  if tg_op = 'INSERT' or new.privacy_public_project_ids is distinct from old.privacy_public_project_ids then
    new.privacy_public_project_ids := coalesce((
      select array_agg(d.pid order by d.first_ord)
      from (
        select btrim(x.pid) as pid, min(x.ord) as first_ord
        from unnest(coalesce(new.privacy_public_project_ids, '{}')) with ordinality as x (pid, ord)
        where btrim(coalesce(x.pid, '')) <> ''
        group by btrim(x.pid)
      ) d
      where exists (
        select 1 from public.projects pr
        where pr.id = app_private.try_uuid(d.pid) and pr.user_id = new.user_id
      )
    ), '{}');
  end if;
  return new;
end;
$$;

create or replace trigger user_profiles_check
  before insert or update on public.user_profiles
  for each row execute function app_private.check_user_profile();

-- Every new account gets its two rows at once, from the sign-up metadata.
-- A user name already taken (in any letter case) aborts the sign-up with a
-- unique-key error that names the user name.
create or replace function app_private.handle_new_user()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_username text := nullif(btrim(coalesce(new.raw_user_meta_data ->> 'username', '')), '');
  v_avatar text := nullif(btrim(coalesce(new.raw_user_meta_data ->> 'avatar_url', '')), '');
begin
  if v_username is not null and exists (
    select 1 from public.profiles p where lower(p.username) = lower(v_username)
  ) then
    raise exception 'duplicate key value violates unique constraint "profiles_username_lower_key"'
      using errcode = '23505', detail = 'The username is already taken.';
  end if;
  insert into public.profiles (id, username, avatar_url)
  values (new.id, v_username, v_avatar)
  on conflict (id) do nothing;
  insert into public.user_profiles (user_id)
  values (new.id)
  on conflict (user_id) do nothing;
  return new;
end;
$$;

create or replace trigger on_auth_user_created
  after insert on auth.users
  for each row execute function app_private.handle_new_user();
