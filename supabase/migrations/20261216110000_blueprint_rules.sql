-- The blueprint board: one row per project, readable by everyone who may read
-- the project and writable only by its owner and editors.
--
-- Older installations may have been created before the one-row rule and hold
-- two rows for a project (two first opens at the same moment each inserted
-- one). Those rows are merged before the rule is added: the most recently
-- saved row is kept and receives every node and connection of the others that
-- it lacks (matched by id), and every merged row is also copied whole into a
-- private archive, so nothing a writer placed is lost.

create table if not exists app_private.blueprint_canvas_merged (
  id uuid not null,
  project_id uuid not null,
  nodes jsonb,
  edges jsonb,
  created_at timestamptz,
  updated_at timestamptz,
  merged_into uuid not null,
  merged_at timestamptz not null default now()
);

revoke all on app_private.blueprint_canvas_merged from public, anon, authenticated;
grant all on app_private.blueprint_canvas_merged to service_role;

-- Items of `extra` whose "id" is not among the ids of `base`, appended to
-- `base`; items without an id are appended as they are.
create or replace function app_private.jsonb_append_missing(base jsonb, extra jsonb)
returns jsonb
language sql
immutable
set search_path = pg_catalog
as $$
  select coalesce(case when jsonb_typeof(base) = 'array' then base end, '[]'::jsonb)
         || coalesce((
           select jsonb_agg(item order by ord)
           from jsonb_array_elements(case when jsonb_typeof(extra) = 'array' then extra else '[]'::jsonb end)
                with ordinality as e(item, ord)
           where item->>'id' is null
              or not exists (
                select 1
                from jsonb_array_elements(case when jsonb_typeof(base) = 'array' then base else '[]'::jsonb end) b(kept)
                where kept->>'id' = item->>'id')
         ), '[]'::jsonb);
$$;

revoke all on function app_private.jsonb_append_missing(jsonb, jsonb) from public;

do $$
declare
  v_project uuid;
  v_keep uuid;
  v_row record;
begin
  for v_project in
    select project_id from public.blueprint_canvas group by project_id having count(*) > 1
  loop
    select id into v_keep
    from public.blueprint_canvas
    where project_id = v_project
    order by updated_at desc, created_at desc, id desc
    limit 1;

    for v_row in
      select * from public.blueprint_canvas
      where project_id = v_project
      order by updated_at desc, created_at desc, id desc
    loop
      insert into app_private.blueprint_canvas_merged
        (id, project_id, nodes, edges, created_at, updated_at, merged_into)
      values (v_row.id, v_row.project_id, v_row.nodes, v_row.edges, v_row.created_at,
              v_row.updated_at, v_keep);
      if v_row.id <> v_keep then
        update public.blueprint_canvas
        set nodes = app_private.jsonb_append_missing(nodes, v_row.nodes),
            edges = app_private.jsonb_append_missing(edges, v_row.edges)
        where id = v_keep;
        delete from public.blueprint_canvas where id = v_row.id;
      end if;
    end loop;
  end loop;
end;
$$;

do $$
begin
  if not exists (
    select 1 from pg_constraint
    where conrelid = 'public.blueprint_canvas'::regclass and contype = 'u'
      and conkey = array[(select attnum from pg_attribute
                          where attrelid = 'public.blueprint_canvas'::regclass and attname = 'project_id')]
  ) then
    alter table public.blueprint_canvas
      add constraint blueprint_canvas_project_id_key unique (project_id);
  end if;
end;
$$;

-- A board stays with the project it was made for. The row rules judge an
-- update by the new project only, so without this an editor of two projects
-- could carry one project's board into the other.
create or replace function app_private.blueprint_project_fixed()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
begin
  if new.project_id is distinct from old.project_id then
    raise exception 'a board cannot move to another project' using errcode = '42501';
  end if;
  return new;
end;
$$;

revoke all on function app_private.blueprint_project_fixed() from public;

create or replace trigger blueprint_canvas_project_fixed
  before update on public.blueprint_canvas
  for each row execute function app_private.blueprint_project_fixed();

-- The row rules, stated here for the board on its own: readers of the
-- project read it; the owner and editors add, change and remove it; nobody
-- else sees that it exists.
alter table public.blueprint_canvas enable row level security;

drop policy if exists blueprint_canvas_select on public.blueprint_canvas;
create policy blueprint_canvas_select on public.blueprint_canvas
  for select to authenticated using (app_private.can_read_project(project_id));

drop policy if exists blueprint_canvas_insert on public.blueprint_canvas;
create policy blueprint_canvas_insert on public.blueprint_canvas
  for insert to authenticated with check (app_private.can_write_project(project_id));

drop policy if exists blueprint_canvas_update on public.blueprint_canvas;
create policy blueprint_canvas_update on public.blueprint_canvas
  for update to authenticated
  using (app_private.can_write_project(project_id))
  with check (app_private.can_write_project(project_id));

drop policy if exists blueprint_canvas_delete on public.blueprint_canvas;
create policy blueprint_canvas_delete on public.blueprint_canvas
  for delete to authenticated using (app_private.can_write_project(project_id));
