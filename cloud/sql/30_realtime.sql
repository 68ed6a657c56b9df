-- Row changes of the tables added to this publication reach realtime subscribers.
-- Migrations add their tables with ALTER PUBLICATION; it is never recreated here.
do $$
begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
end
$$;
