-- Remote functions called by the interface. Each acts for the caller
-- (auth.uid()), checks its arguments and answers with a value or an error.
-- Most run with the caller's rights, so the table rules still apply; the few
-- that must look past them (other accounts' e-mail, the event password) run as
-- their owner with a fixed search_path and return only what the caller may know.

create or replace function app_private.require_user()
returns uuid
language plpgsql
stable
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
begin
  if v_me is null then
    raise exception 'not_authenticated' using errcode = '42501';
  end if;
  return v_me;
end;
$$;

-- The preferences row is created at sign-up; this also covers accounts made
-- before that trigger existed.
create or replace function app_private.ensure_user_profile(p_user_id uuid)
returns void
language sql
set search_path = pg_catalog
as $$
  insert into public.user_profiles (user_id) values (p_user_id) on conflict (user_id) do nothing;
$$;

-- Sign-in by user name: the e-mail of that account, or null. Callable before
-- sign-in, so it returns nothing else about the account.
create or replace function public.lookup_email_for_username(p_username text)
returns text
language plpgsql
stable
security definer
set search_path = pg_catalog
as $$
declare
  v_name text := btrim(coalesce(p_username, ''));
  v_email text;
begin
  if v_name = '' or length(v_name) > 256 then
    return null;
  end if;
  select u.email into v_email
  from public.profiles p
  join auth.users u on u.id = p.id
  where lower(p.username) = lower(v_name)
  limit 1;
  return v_email;
end;
$$;

create or replace function public.update_my_app_language(p_language text)
returns text
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_value text := lower(btrim(coalesce(p_language, '')));
begin
  if v_value not in ('es', 'en') then
    raise exception 'invalid_language: expected "es" or "en"' using errcode = '22023';
  end if;
  perform app_private.ensure_user_profile(v_me);
  update public.user_profiles set app_language = v_value where user_id = v_me;
  return v_value;
end;
$$;

create or replace function public.update_my_app_theme(p_theme text)
returns text
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_value text := btrim(coalesce(p_theme, ''));
begin
  if v_value not in ('light', 'dark', 'navy', 'coral', 'sky', 'mint', 'sun') then
    raise exception 'invalid_theme: unknown theme id' using errcode = '22023';
  end if;
  perform app_private.ensure_user_profile(v_me);
  update public.user_profiles set app_theme = v_value where user_id = v_me;
  return v_value;
end;
$$;

-- Null (or "normal") stores no variant, which reads as "normal".
create or replace function public.update_my_app_logo_variant(p_variant text)
returns text
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_value text := lower(btrim(coalesce(p_variant, 'normal')));
begin
  if v_value not in ('normal', 'carbon', 'invertido', 'marmol') then
    raise exception 'invalid_logo_variant: unknown logo variant' using errcode = '22023';
  end if;
  perform app_private.ensure_user_profile(v_me);
  update public.user_profiles
  set app_logo_variant = nullif(v_value, 'normal')
  where user_id = v_me;
  return v_value;
end;
$$;

-- Only the arguments given are changed; the answer holds the four stored values.
create or replace function public.update_my_app_personalization(
  p_chrome_position text default null,
  p_chrome_appearance text default null,
  p_header_nav_labels text default null,
  p_menu_visibility jsonb default null
)
returns jsonb
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_position text := btrim(p_chrome_position);
  v_appearance text := btrim(p_chrome_appearance);
  v_labels text := btrim(p_header_nav_labels);
  v_key text;
  v_row public.user_profiles%rowtype;
begin
  if v_position is not null and v_position not in ('top', 'bottom', 'left', 'right') then
    raise exception 'invalid_chrome_position' using errcode = '22023';
  end if;
  if v_appearance is not null and v_appearance not in ('fixed', 'floating') then
    raise exception 'invalid_chrome_appearance' using errcode = '22023';
  end if;
  if v_labels is not null and v_labels not in ('icons_hover', 'icons_labels') then
    raise exception 'invalid_header_nav_labels' using errcode = '22023';
  end if;
  if p_menu_visibility is not null then
    if jsonb_typeof(p_menu_visibility) <> 'object' then
      raise exception 'invalid_menu_visibility: expected an object' using errcode = '22023';
    end if;
    for v_key in select jsonb_object_keys(p_menu_visibility) loop
      if v_key not in ('wiki', 'esquema', 'timeline', 'heightComparator', 'nameGenerator', 'pomodoro', 'music')
         or jsonb_typeof(p_menu_visibility -> v_key) <> 'boolean' then
        raise exception 'invalid_menu_visibility: unknown key or non-boolean value "%"', v_key
          using errcode = '22023';
      end if;
    end loop;
  end if;
  perform app_private.ensure_user_profile(v_me);
  update public.user_profiles
  set app_chrome_position = coalesce(v_position, app_chrome_position),
      app_chrome_appearance = coalesce(v_appearance, app_chrome_appearance),
      app_header_nav_labels = coalesce(v_labels, app_header_nav_labels),
      app_menu_visibility = coalesce(p_menu_visibility, app_menu_visibility)
  where user_id = v_me
  returning * into v_row;
  return jsonb_build_object(
    'app_chrome_position', v_row.app_chrome_position,
    'app_chrome_appearance', v_row.app_chrome_appearance,
    'app_header_nav_labels', v_row.app_header_nav_labels,
    'app_menu_visibility', v_row.app_menu_visibility
  );
end;
$$;

create or replace function public.update_my_accept_friend_requests(p_enabled boolean)
returns boolean
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
begin
  if p_enabled is null then
    raise exception 'invalid_enabled: expected true or false' using errcode = '22023';
  end if;
  perform app_private.ensure_user_profile(v_me);
  update public.user_profiles set accept_friend_requests = p_enabled where user_id = v_me;
  return p_enabled;
end;
$$;

-- Setting names as the privacy screen knows them. Making the profile public
-- needs a user name (the public page is addressed by it): "no_username".
create or replace function public.update_my_profile_privacy_setting(p_setting text, p_enabled boolean)
returns boolean
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_column text;
begin
  v_column := case p_setting
    when 'profilePublic' then 'profile_public'
    when 'showEmail' then 'privacy_show_email'
    when 'showAvatar' then 'privacy_show_avatar'
    when 'showFriends' then 'privacy_show_friends'
    when 'showProjects' then 'privacy_show_projects'
  end;
  if v_column is null then
    raise exception 'invalid_setting: unknown privacy setting' using errcode = '22023';
  end if;
  if p_enabled is null then
    raise exception 'invalid_enabled: expected true or false' using errcode = '22023';
  end if;
  perform app_private.ensure_user_profile(v_me);
  -- v_column comes from the fixed list above, never from the argument itself.
  execute format('update public.user_profiles set %I = $1 where user_id = $2', v_column)
    using p_enabled, v_me;
  return p_enabled;
end;
$$;

-- The stored list keeps only distinct ids of the caller's own projects, in
-- the order given (the row trigger filters); the answer is that list.
create or replace function public.update_my_privacy_public_project_ids(p_project_ids text[])
returns text[]
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_stored text[];
begin
  if p_project_ids is null then
    raise exception 'invalid_project_ids: expected a list' using errcode = '22023';
  end if;
  if cardinality(p_project_ids) > 1000 then
    raise exception 'invalid_project_ids: too many ids' using errcode = '22023';
  end if;
  perform app_private.ensure_user_profile(v_me);
  update public.user_profiles set privacy_public_project_ids = p_project_ids
  where user_id = v_me
  returning privacy_public_project_ids into v_stored;
  return coalesce(v_stored, '{}');
end;
$$;

-- Finds writers by user name (contains, any case) or by exact e-mail address.
-- Addresses are matched whole so the search cannot be used to harvest them.
-- The caller is left out of the results.
create or replace function public.search_social_profiles(p_query text, p_current_user_id uuid default null)
returns table (id uuid, username text, avatar_url text, accept_friend_requests boolean)
language plpgsql
stable
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_query text := btrim(coalesce(p_query, ''));
  v_pattern text;
begin
  if p_current_user_id is not null and p_current_user_id <> v_me then
    raise exception 'p_current_user_id must be the signed-in user' using errcode = '42501';
  end if;
  if v_query = '' then
    return;
  end if;
  if length(v_query) > 256 then
    raise exception 'invalid_query: too long' using errcode = '22023';
  end if;
  v_pattern := '%' || replace(replace(replace(lower(v_query), '\', '\\'), '%', '\%'), '_', '\_') || '%';
  return query
  select p.id, p.username, p.avatar_url, coalesce(up.accept_friend_requests, true)
  from public.profiles p
  join auth.users u on u.id = p.id
  left join public.user_profiles up on up.user_id = p.id
  where p.id <> v_me
    and (lower(p.username) like v_pattern escape '\' or lower(u.email) = lower(v_query))
  order by (lower(p.username) = lower(v_query)) desc, lower(p.username), p.id
  limit 20;
end;
$$;

-- The event's managers take a project out of the event; its author keeps it.
create or replace function public.expel_project_from_event(p_project_id uuid)
returns boolean
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_me uuid := app_private.require_user();
  v_event uuid;
begin
  if p_project_id is null then
    raise exception 'invalid_project_id' using errcode = '22023';
  end if;
  select p.event_id into v_event from public.projects p where p.id = p_project_id for update;
  if not found then
    raise exception 'project_not_found' using errcode = 'P0002';
  end if;
  if v_event is null then
    raise exception 'project_not_in_event' using errcode = 'P0001';
  end if;
  if not app_private.is_event_manager(v_event) then
    raise exception 'not_event_manager: only the event organisers can expel a project'
      using errcode = '42501';
  end if;
  update public.projects set event_id = null where id = p_project_id;
  return true;
end;
$$;

-- Answers only whether the password matches. A match is remembered so the
-- writer may then create projects in the event and see its gallery.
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
begin
  if p_event_id is null then
    raise exception 'invalid_event_id' using errcode = '22023';
  end if;
  if length(v_password) > 1024 then
    return false;
  end if;
  select e.has_password into v_has_password from public.events e where e.id = p_event_id;
  if not found or not app_private.can_read_event(p_event_id) then
    raise exception 'event_not_found' using errcode = 'P0002';
  end if;
  if not v_has_password then
    return true;
  end if;
  select s.password_hash into v_hash from app_private.event_secrets s where s.event_id = p_event_id;
  if v_hash is null or v_password = '' or extensions.crypt(v_password, v_hash) <> v_hash then
    return false;
  end if;
  insert into app_private.event_password_passes (event_id, user_id)
  values (p_event_id, v_me)
  on conflict do nothing;
  return true;
end;
$$;

-- What a public profile page may show, by the owner's switches. Nothing when
-- the profile is not public.
create or replace function public.get_public_profile(p_username text)
returns jsonb
language plpgsql
stable
security definer
set search_path = pg_catalog
as $$
declare
  v_profile public.profiles%rowtype;
  v_prefs public.user_profiles%rowtype;
  v_email text;
begin
  if btrim(coalesce(p_username, '')) = '' then
    return null;
  end if;
  select * into v_profile from public.profiles p where lower(p.username) = lower(btrim(p_username));
  if not found then
    return null;
  end if;
  select * into v_prefs from public.user_profiles up where up.user_id = v_profile.id;
  if not found or not v_prefs.profile_public then
    return null;
  end if;
  select u.email into v_email from auth.users u where u.id = v_profile.id;
  return jsonb_build_object(
    'username', v_profile.username,
    'avatar_url', case when v_prefs.privacy_show_avatar then v_profile.avatar_url end,
    'email', case when v_prefs.privacy_show_email then v_email end,
    'friends', case when v_prefs.privacy_show_friends then coalesce((
      select jsonb_agg(jsonb_build_object('username', fp.username) order by lower(fp.username))
      from public.friendships f
      join public.profiles fp
        on fp.id = case when f.requester_id = v_profile.id then f.addressee_id else f.requester_id end
      join public.user_profiles fup on fup.user_id = fp.id and fup.profile_public
      where f.status = 'accepted' and v_profile.id in (f.requester_id, f.addressee_id)
    ), '[]'::jsonb) end,
    'projects', case when v_prefs.privacy_show_projects then coalesce((
      select jsonb_agg(jsonb_build_object('id', pr.id, 'title', pr.title, 'genre', pr.genre,
                                          'cover_url', pr.cover_url) order by pr.created_at desc)
      from public.projects pr
      where pr.user_id = v_profile.id and pr.id::text = any (v_prefs.privacy_public_project_ids)
    ), '[]'::jsonb) end
  );
end;
$$;

-- Function rights: everything needs a signed-in caller except the two calls a
-- signed-out page makes.
revoke all on function public.lookup_email_for_username(text) from public;
revoke all on function public.update_my_app_language(text) from public;
revoke all on function public.update_my_app_theme(text) from public;
revoke all on function public.update_my_app_logo_variant(text) from public;
revoke all on function public.update_my_app_personalization(text, text, text, jsonb) from public;
revoke all on function public.update_my_accept_friend_requests(boolean) from public;
revoke all on function public.update_my_profile_privacy_setting(text, boolean) from public;
revoke all on function public.update_my_privacy_public_project_ids(text[]) from public;
revoke all on function public.search_social_profiles(text, uuid) from public;
revoke all on function public.expel_project_from_event(uuid) from public;
revoke all on function public.check_event_password(uuid, text) from public;
revoke all on function public.get_public_profile(text) from public;

grant execute on function public.lookup_email_for_username(text) to anon, authenticated, service_role;
grant execute on function public.get_public_profile(text) to anon, authenticated, service_role;
grant execute on function public.update_my_app_language(text) to authenticated, service_role;
grant execute on function public.update_my_app_theme(text) to authenticated, service_role;
grant execute on function public.update_my_app_logo_variant(text) to authenticated, service_role;
grant execute on function public.update_my_app_personalization(text, text, text, jsonb) to authenticated, service_role;
grant execute on function public.update_my_accept_friend_requests(boolean) to authenticated, service_role;
grant execute on function public.update_my_profile_privacy_setting(text, boolean) to authenticated, service_role;
grant execute on function public.update_my_privacy_public_project_ids(text[]) to authenticated, service_role;
grant execute on function public.search_social_profiles(text, uuid) to authenticated, service_role;
grant execute on function public.expel_project_from_event(uuid) to authenticated, service_role;
grant execute on function public.check_event_password(uuid, text) to authenticated, service_role;

-- Hosted projects grant new functions to anon by default; take it back.
revoke execute on function public.update_my_app_language(text) from anon;
revoke execute on function public.update_my_app_theme(text) from anon;
revoke execute on function public.update_my_app_logo_variant(text) from anon;
revoke execute on function public.update_my_app_personalization(text, text, text, jsonb) from anon;
revoke execute on function public.update_my_accept_friend_requests(boolean) from anon;
revoke execute on function public.update_my_profile_privacy_setting(text, boolean) from anon;
revoke execute on function public.update_my_privacy_public_project_ids(text[]) from anon;
revoke execute on function public.search_social_profiles(text, uuid) from anon;
revoke execute on function public.expel_project_from_event(uuid) from anon;
revoke execute on function public.check_event_password(uuid, text) from anon;

revoke all on function app_private.require_user() from public;
revoke all on function app_private.ensure_user_profile(uuid) from public;
grant execute on function app_private.require_user() to authenticated, service_role;
grant execute on function app_private.ensure_user_profile(uuid) to authenticated, service_role;
