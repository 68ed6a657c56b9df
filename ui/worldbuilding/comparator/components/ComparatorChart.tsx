/** The chart: a centimetre scale, the ground, and the visible figures side by side. */
import { useEffect, useMemo, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { columnCentre, dragOffset, layoutChart, wheelZoom } from '../geometry';
import { pickSilhouette } from '../silhouettes';
import type { ComparatorCharacter } from '../types';

interface Drag {
  id: string;
  pointerId: number;
  startX: number;
  startOffset: number;
  column: number;
  width: number;
  /** The chart's width when the drag began: the chart widens as a figure moves right, and a
   * clamp against the growing width would let the figure walk off without end. */
  chartWidth: number;
}

export function ComparatorChart(props: {
  figures: readonly ComparatorCharacter[];
  zoom: number;
  offsets: Readonly<Record<string, number>>;
  onOffset(id: string, offset: number): void;
  onZoom(zoom: number): void;
}) {
  const { t } = useTranslation();
  const areaRef = useRef<HTMLDivElement>(null);
  const [area, setArea] = useState({ width: 0, height: 0 });
  const [drag, setDrag] = useState<Drag | null>(null);

  useEffect(() => {
    const element = areaRef.current;
    if (!element) return;
    const measure = () => setArea({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Every wheel turn over the chart zooms; the listener is not passive so the
  // area does not also scroll.
  const zoomRef = useRef({ zoom: props.zoom, onZoom: props.onZoom });
  zoomRef.current = { zoom: props.zoom, onZoom: props.onZoom };
  useEffect(() => {
    const element = areaRef.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const { zoom, onZoom } = zoomRef.current;
      const next = wheelZoom(zoom, event.deltaY);
      if (next !== zoom) onZoom(next);
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);

  const drawn = useMemo(
    () =>
      props.figures.map((c) => ({ character: c, silhouette: pickSilhouette(c.gender, c.height) })),
    [props.figures],
  );
  const layout = layoutChart(
    drawn.map(({ character, silhouette }) => ({
      id: character.id,
      height: character.height,
      aspect: silhouette.width / silhouette.height,
      offset: props.offsets[character.id] ?? 0,
    })),
    props.zoom,
    area,
  );

  // No text selection while a figure is held.
  useEffect(() => {
    if (!drag) return;
    const previous = document.body.style.userSelect;
    document.body.style.userSelect = 'none';
    return () => {
      document.body.style.userSelect = previous;
    };
  }, [drag]);

  const startDrag = (event: PointerEvent<SVGGElement>, id: string) => {
    const placed = layout.figures.find((f) => f.id === id);
    if (!placed || event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDrag({
      id,
      pointerId: event.pointerId,
      startX: event.clientX,
      startOffset: props.offsets[id] ?? 0,
      column: placed.column,
      width: placed.width,
      chartWidth: layout.width,
    });
  };
  const moveDrag = (event: PointerEvent<SVGGElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    props.onOffset(
      drag.id,
      dragOffset(
        columnCentre(drag.column),
        drag.startOffset,
        event.clientX - drag.startX,
        drag.width,
        drag.chartWidth,
      ),
    );
  };
  const endDrag = (event: PointerEvent<SVGGElement>) => {
    if (drag && event.pointerId === drag.pointerId) setDrag(null);
  };

  return (
    <div className="hc-chart-area" ref={areaRef} data-testid="comparator-chart">
      {area.width > 0 ? (
        <svg
          className="hc-chart"
          width={layout.width}
          height={layout.height}
          role="img"
          aria-label={t('height_comparator.chart_aria')}
          data-range={layout.range}
        >
          <rect className="hc-chart-bg" x={0} y={0} width={layout.width} height={layout.height} />
          {layout.lines.map((line) => (
            <g key={line.value}>
              <line
                className={line.major ? 'hc-line-major' : 'hc-line-minor'}
                x1={layout.lineStart}
                x2={layout.lineEnd}
                y1={line.y}
                y2={line.y}
                strokeWidth={line.major ? 1.1 : 0.7}
              />
              {line.major ? (
                <text className="hc-scale-label" x={8} y={line.y + 4} fontSize={11}>
                  {`${line.value} cm`}
                </text>
              ) : null}
            </g>
          ))}
          <line
            className="hc-ground"
            x1={layout.lineStart}
            x2={layout.lineEnd}
            y1={layout.ground}
            y2={layout.ground}
            strokeWidth={1.3}
          />
          {layout.figures.map((placed, i) => {
            const entry = drawn[i];
            if (!entry) return null;
            const { character, silhouette } = entry;
            const held = drag?.id === placed.id;
            return (
              <g
                key={placed.id}
                className={`hc-figure ${held ? 'hc-figure--held' : ''}`}
                data-figure={character.name}
                data-drawing={`${character.gender === 'female' ? 'female' : 'male'}-${silhouette.referenceCm}`}
                onPointerDown={(event) => startDrag(event, placed.id)}
                onPointerMove={moveDrag}
                onPointerUp={endDrag}
                onPointerCancel={endDrag}
              >
                <svg
                  x={placed.x}
                  y={placed.y}
                  width={placed.width}
                  height={placed.drawnHeight}
                  viewBox={silhouette.viewBox}
                  preserveAspectRatio="xMidYMax meet"
                  overflow="visible"
                >
                  <path
                    d={silhouette.path}
                    fill={character.color}
                    fillOpacity={0.3}
                    stroke={character.color}
                    strokeWidth={Math.max(0.6, silhouette.width * 0.007)}
                    strokeLinejoin="round"
                    strokeLinecap="round"
                  />
                </svg>
                <text
                  className="hc-figure-name"
                  x={placed.centre}
                  y={layout.ground + 16}
                  textAnchor="middle"
                  fontSize={12}
                  fontWeight={600}
                >
                  {character.name}
                </text>
                <text
                  className="hc-figure-height"
                  x={placed.centre}
                  y={layout.ground + 28}
                  textAnchor="middle"
                  fontSize={11}
                >
                  {`${placed.height} cm`}
                </text>
              </g>
            );
          })}
        </svg>
      ) : null}
    </div>
  );
}
