-- Word tallies, daily goals and the running total per project.

create table if not exists public.writing_sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  -- Tallies outlive a deleted chapter: the words were still written that day.
  chapter_id uuid references public.chapters (id) on delete set null,
  session_date date not null,
  words_added integer not null default 0,
  duration_seconds integer,
  created_at timestamptz not null default now()
);

create index if not exists writing_sessions_user_project_idx on public.writing_sessions (user_id, project_id);
create index if not exists writing_sessions_project_date_idx
  on public.writing_sessions (project_id, session_date, created_at);

create or replace trigger writing_sessions_stamp_created
  before insert or update on public.writing_sessions
  for each row execute function app_private.stamp_created();
create or replace trigger writing_sessions_writer_fixed
  before insert or update on public.writing_sessions
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');

create table if not exists public.user_goals (
  user_id uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  daily_word_goal integer not null default 2000,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint user_goals_daily_word_goal_min check (daily_word_goal >= 1)
);

create or replace trigger user_goals_stamp_times
  before insert or update on public.user_goals
  for each row execute function app_private.stamp_times();
create or replace trigger user_goals_writer_fixed
  before insert or update on public.user_goals
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');

create table if not exists public.project_goals (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  daily_word_goal integer,
  target_word_count integer,
  target_date date,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint project_goals_project_id_key unique (project_id),
  constraint project_goals_daily_word_goal_min check (daily_word_goal is null or daily_word_goal >= 1),
  constraint project_goals_target_word_count_min check (target_word_count is null or target_word_count >= 0)
);

create or replace trigger project_goals_stamp_times
  before insert or update on public.project_goals
  for each row execute function app_private.stamp_times();

-- Running total of recorded words per project and day. It runs with the
-- caller's rights, so each writer sums exactly the tallies they may read.
create or replace view public.project_cumulative_progress
with (security_invoker = true)
as
select
  d.project_id,
  d.session_date,
  (sum(d.words) over (partition by d.project_id order by d.session_date))::bigint as cumulative_words
from (
  select ws.project_id, ws.session_date, sum(ws.words_added) as words
  from public.writing_sessions ws
  group by ws.project_id, ws.session_date
) d;
