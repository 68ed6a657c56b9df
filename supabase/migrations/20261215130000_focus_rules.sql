-- Focus tools: the pomodoro's first modes and their order are settled by the
-- server, so two screens opened together cannot leave a writer with two sets
-- of modes or a half-applied order; the timer names only the writer's own
-- modes; stored playlist and video ids keep the shape the player needs.

-- The first modes of a writer. Every screen that finds no modes asks for them;
-- the per-writer lock (the same one the ten-mode limit takes) makes the second
-- caller wait, then find the first caller's rows and return those instead of
-- adding three more. The rows are inserted with the caller's rights, so the
-- row rules still decide.
create or replace function public.seed_my_pomodoro_modes()
returns setof public.pomodoro_modes
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
begin
  if v_me is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  perform pg_advisory_xact_lock(hashtextextended('pomodoro_modes:' || v_me::text, 0));
  if not exists (select 1 from public.pomodoro_modes where user_id = v_me) then
    insert into public.pomodoro_modes (user_id, name, duration_minutes, duration_seconds, color, sort_order)
    values (v_me, 'Escritura', 25, 0, '#e11d48', 0),
           (v_me, 'Descanso corto', 5, 0, '#fb7185', 1),
           (v_me, 'Descanso largo', 15, 0, '#db2777', 2);
  end if;
  return query
    select * from public.pomodoro_modes where user_id = v_me order by sort_order, created_at;
end;
$$;

-- A new order for all of the writer's modes, applied whole or not at all. The
-- list must name each of the writer's modes exactly once; anything else is
-- refused so a stale screen cannot drop or duplicate a position.
create or replace function public.reorder_my_pomodoro_modes(p_mode_ids uuid[])
returns void
language plpgsql
set search_path = pg_catalog
as $$
declare
  v_me uuid := auth.uid();
  v_count integer;
begin
  if v_me is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  perform pg_advisory_xact_lock(hashtextextended('pomodoro_modes:' || v_me::text, 0));
  select count(*) into v_count from public.pomodoro_modes where user_id = v_me;
  if p_mode_ids is null
     or cardinality(p_mode_ids) = 0
     or cardinality(p_mode_ids) <> v_count
     or (select count(distinct x.mode_id) from unnest(p_mode_ids) as x(mode_id)) <> v_count
     or exists (
       select 1 from unnest(p_mode_ids) as x(mode_id)
       where not exists (
         select 1 from public.pomodoro_modes m where m.id = x.mode_id and m.user_id = v_me
       )
     ) then
    raise exception 'invalid_mode_order: the order must name each of your modes once'
      using errcode = '22023';
  end if;
  update public.pomodoro_modes m
  set sort_order = o.position - 1
  from unnest(p_mode_ids) with ordinality as o(mode_id, position)
  where m.id = o.mode_id and m.user_id = v_me;
end;
$$;

revoke all on function public.seed_my_pomodoro_modes() from public, anon;
revoke all on function public.reorder_my_pomodoro_modes(uuid[]) from public, anon;
grant execute on function public.seed_my_pomodoro_modes() to authenticated, service_role;
grant execute on function public.reorder_my_pomodoro_modes(uuid[]) to authenticated, service_role;

-- The timer's current mode is one of its writer's own modes. The foreign key
-- alone is checked without the row rules, so it would accept (and so confirm
-- the existence of) another writer's mode id.
create or replace function app_private.pomodoro_state_own_mode()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
begin
  if new.current_mode_id is not null and not exists (
    select 1 from public.pomodoro_modes m where m.id = new.current_mode_id and m.user_id = new.user_id
  ) then
    raise exception 'the current mode must be one of the writer''s own modes' using errcode = '42501';
  end if;
  return new;
end;
$$;

revoke all on function app_private.pomodoro_state_own_mode() from public;

create or replace trigger pomodoro_state_own_mode
  before insert or update on public.pomodoro_state
  for each row execute function app_private.pomodoro_state_own_mode();

-- The player can only use well-formed ids; anything else would be stored and
-- then fail on every play. Older rows are left as they are.
alter table public.user_playlists drop constraint if exists user_playlists_youtube_id_shape;
alter table public.user_playlists
  add constraint user_playlists_youtube_id_shape
    check (youtube_playlist_id is null or youtube_playlist_id ~ '^[A-Za-z0-9_-]{10,}$') not valid;

alter table public.playlist_tracks drop constraint if exists playlist_tracks_video_id_shape;
alter table public.playlist_tracks
  add constraint playlist_tracks_video_id_shape
    check (video_id ~ '^[A-Za-z0-9_-]{11}$') not valid;
