-- Per-writer tools: pomodoro modes and timer state, music playlists, and the
-- support tickets of the contact form.

create table if not exists public.pomodoro_modes (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null default 'Modo',
  duration_minutes integer not null default 25,
  duration_seconds integer not null default 0,
  color text not null default '#e11d48',
  sort_order integer not null default 0,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint pomodoro_modes_name_not_blank check (btrim(name) <> ''),
  constraint pomodoro_modes_minutes_range check (duration_minutes between 0 and 240),
  constraint pomodoro_modes_seconds_range check (duration_seconds between 0 and 59),
  constraint pomodoro_modes_not_empty check (duration_minutes * 60 + duration_seconds >= 1),
  constraint pomodoro_modes_color_hex check (color ~ '^#[0-9A-Fa-f]{6}$')
);

create index if not exists pomodoro_modes_user_order_idx on public.pomodoro_modes (user_id, sort_order);

create or replace trigger pomodoro_modes_stamp_times
  before insert or update on public.pomodoro_modes
  for each row execute function app_private.stamp_times();
create or replace trigger pomodoro_modes_writer_fixed
  before insert or update on public.pomodoro_modes
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');

-- Ten modes per writer at most (the mode editor stops there too).
create or replace function app_private.check_pomodoro_mode_limit()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
begin
  perform pg_advisory_xact_lock(hashtextextended('pomodoro_modes:' || new.user_id::text, 0));
  if (select count(*) from public.pomodoro_modes where user_id = new.user_id) >= 10 then
    raise exception 'pomodoro_modes_limit: at most 10 modes' using errcode = '23514';
  end if;
  return new;
end;
$$;

create or replace trigger pomodoro_modes_limit
  before insert on public.pomodoro_modes
  for each row execute function app_private.check_pomodoro_mode_limit();

create table if not exists public.pomodoro_state (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  current_mode_id uuid references public.pomodoro_modes (id) on delete set null,
  time_left integer not null default 1500,
  is_running boolean not null default false,
  sessions_completed integer not null default 0,
  end_timestamp timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint pomodoro_state_time_left_min check (time_left >= 0),
  constraint pomodoro_state_sessions_min check (sessions_completed >= 0)
);

create or replace trigger pomodoro_state_stamp_times
  before insert or update on public.pomodoro_state
  for each row execute function app_private.stamp_times();
create or replace trigger pomodoro_state_writer_fixed
  before insert or update on public.pomodoro_state
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');

create table if not exists public.user_playlists (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null,
  youtube_playlist_id text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint user_playlists_name_not_blank check (btrim(name) <> '')
);

create index if not exists user_playlists_user_created_idx on public.user_playlists (user_id, created_at desc);

create or replace trigger user_playlists_stamp_times
  before insert or update on public.user_playlists
  for each row execute function app_private.stamp_times();
create or replace trigger user_playlists_writer_fixed
  before insert or update on public.user_playlists
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');

create table if not exists public.playlist_tracks (
  id uuid primary key default gen_random_uuid(),
  -- A custom playlist's tracks have no meaning without it.
  playlist_id uuid not null references public.user_playlists (id) on delete cascade,
  video_id text not null,
  title text,
  channel_title text,
  thumbnail_url text,
  created_at timestamptz not null default now(),
  constraint playlist_tracks_video_id_not_blank check (btrim(video_id) <> '')
);

create index if not exists playlist_tracks_playlist_created_idx on public.playlist_tracks (playlist_id, created_at);

create or replace trigger playlist_tracks_stamp_created
  before insert or update on public.playlist_tracks
  for each row execute function app_private.stamp_created();

create table if not exists public.support_tickets (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  subject text not null,
  message text not null,
  attachment_url text,
  created_at timestamptz not null default now(),
  constraint support_tickets_subject_not_blank check (btrim(subject) <> ''),
  constraint support_tickets_message_not_blank check (btrim(message) <> '')
);

create or replace trigger support_tickets_stamp_created
  before insert or update on public.support_tickets
  for each row execute function app_private.stamp_created();
create or replace trigger support_tickets_writer_fixed
  before insert or update on public.support_tickets
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');
