-- Comparator figures: the row rules already let only the project's owner and
-- editors add, change or remove them, and name the signed-in writer as the
-- figure's author. These rules close what the policies alone leave open.

-- A figure stays in the project it was made in. Without this an editor of two
-- projects could move another writer's figure out of a project by changing
-- its project id, which the policies judge only by the new project.
create or replace function app_private.comparator_project_fixed()
returns trigger
language plpgsql
set search_path = pg_catalog
as $$
begin
  if new.project_id is distinct from old.project_id then
    raise exception 'a comparator figure cannot move to another project' using errcode = '42501';
  end if;
  return new;
end;
$$;

revoke all on function app_private.comparator_project_fixed() from public;

create or replace trigger comparator_characters_project_fixed
  before update on public.comparator_characters
  for each row execute function app_private.comparator_project_fixed();

-- What the chart can draw: a six-digit colour, one of the two silhouette sets
-- and a name that fits under a figure. Older rows are left as they are (the
-- interface already reads anything else as male and the default colour); new
-- writes are held to the rules.
alter table public.comparator_characters
  drop constraint if exists comparator_characters_color_hex,
  drop constraint if exists comparator_characters_gender_known,
  drop constraint if exists comparator_characters_name_length;

alter table public.comparator_characters
  add constraint comparator_characters_color_hex
    check (color ~ '^#[0-9A-Fa-f]{6}$') not valid,
  add constraint comparator_characters_gender_known
    check (gender in ('male', 'female')) not valid,
  add constraint comparator_characters_name_length
    check (char_length(name) <= 200) not valid;
