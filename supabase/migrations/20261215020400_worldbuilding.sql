-- The world of a book: the eight wiki categories, the blueprint board and the
-- height comparator. Every row belongs to one project and goes with it.

create table if not exists public.wiki_characters (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  name text not null,
  role text, epithets text, age text, lineage text,
  appearance text, personality text, motivations text, need text, flaw text, ghost text,
  bond text, voice text, skill_or_magic text, belonging text,
  arc_start text, arc_catalyst text, arc_end text,
  image_url text,
  image_pos_x numeric default 50,
  image_pos_y numeric,
  image_shape text default 'square',
  cover_url text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists public.wiki_locations (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  name text not null,
  type text, etymology text,
  vibe text, narrative_function text, description text, sensory_details text, landmarks text,
  climate text, history_culture text, historical_scar text, laws_taboos text, population_power text,
  hazards text, economy text, secrets text,
  image_url text,
  image_pos_y numeric default 50,
  cover_url text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists public.power_systems (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null,
  type text, description text, rules text, limitations text, origin text, access_rules text,
  catalyst text, capabilities text, cost text, visual_manifestation text, sensory_immersion text,
  physical_mark text, classification text, fuel text, power_scale text, dangers_of_abuse text,
  social_status text, economic_impact text, warfare_impact text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists public.wiki_factions (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  name text not null,
  aliases text, sigil_colors text, motto text, public_objective text, hidden_agenda text,
  core_values text, hierarchy text, entry_requirements text, resources_assets text,
  uniform_fashion text, headquarters text, unique_customs text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists public.wiki_bestiary (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  name text not null,
  common_names text, anatomy text, habitat text, strengths_weaknesses text, drops text,
  image_url text,
  image_pos_x numeric default 50,
  image_shape text default 'square',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists public.wiki_flora (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  name text not null,
  appearance text, properties text, rarity text, preparation text,
  image_url text,
  image_pos_x numeric default 50,
  image_shape text default 'square',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists public.wiki_artifacts (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  name text not null,
  aliases text, origin text, visual_description text, powers text, curse_price text, current_owner text,
  image_url text,
  image_pos_x numeric default 50,
  image_shape text default 'square',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists public.wiki_free_notes (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  title text not null,
  content text not null default '',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

do $$
declare
  t text;
begin
  foreach t in array array['wiki_characters', 'wiki_locations', 'power_systems', 'wiki_factions',
                           'wiki_bestiary', 'wiki_flora', 'wiki_artifacts', 'wiki_free_notes'] loop
    execute format('create index if not exists %I on public.%I (project_id, created_at)', t || '_project_created_idx', t);
    execute format('create or replace trigger %I before insert or update on public.%I '
                   'for each row execute function app_private.stamp_times()', t || '_stamp_times', t);
    if t <> 'power_systems' then
      -- The last writer to save an entry is recorded, and only as themselves.
      execute format('create or replace trigger %I before insert or update on public.%I '
                     'for each row execute function app_private.guard_writer_column(''user_id'', ''last_writer'')',
                     t || '_last_writer', t);
    end if;
  end loop;
end;
$$;

create table if not exists public.blueprint_canvas (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  nodes jsonb not null default '[]'::jsonb,
  edges jsonb not null default '[]'::jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint blueprint_canvas_project_id_key unique (project_id),
  constraint blueprint_canvas_nodes_array check (jsonb_typeof(nodes) = 'array'),
  constraint blueprint_canvas_edges_array check (jsonb_typeof(edges) = 'array')
);

-- The board's save sends its own updated_at; keep only created_at fixed.
create or replace trigger blueprint_canvas_stamp_created
  before insert or update on public.blueprint_canvas
  for each row execute function app_private.stamp_created();

create table if not exists public.comparator_characters (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  name text not null,
  height numeric not null,
  color text not null default '#7c3aed',
  gender text not null default 'male',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  constraint comparator_characters_name_not_blank check (btrim(name) <> ''),
  constraint comparator_characters_height_range check (height between 60 and 600)
);

create index if not exists comparator_characters_project_created_idx
  on public.comparator_characters (project_id, created_at);

create or replace trigger comparator_characters_stamp_times
  before insert or update on public.comparator_characters
  for each row execute function app_private.stamp_times();
create or replace trigger comparator_characters_writer_fixed
  before insert or update on public.comparator_characters
  for each row execute function app_private.guard_writer_column('user_id', 'fixed');
