/**
 * A 3-D coverflow of cards. A click on a side card only brings it to the
 * centre; a click on the centred card opens it. Dragging never opens
 * anything: the carousel swallows the click that ends a drag.
 */
import { useRef, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { Swiper, SwiperSlide } from 'swiper/react';
import { EffectCoverflow, Pagination } from 'swiper/modules';
import type { Swiper as SwiperInstance } from 'swiper';
import 'swiper/css';
import 'swiper/css/effect-coverflow';
import 'swiper/css/pagination';
import { pickCard } from '../cardPicking';

export interface CarouselSlide {
  key: string;
  node: ReactNode;
}

export interface ProjectCarouselProps {
  slides: CarouselSlide[];
  label: string;
  /** While the dashboard saves or deletes, clicks do nothing. */
  busy: boolean;
  /** The card centred when the carousel first appears. */
  initialSlide?: number;
  /** The turn of the side cards; the projects' own when not given. */
  coverflow?: CoverflowSettings;
  /**
   * Cards that open from wherever they are: a click slides them to the centre
   * and opens them at once. Every other card opens only once it is centred.
   */
  opensFromSide?(index: number): boolean;
  onOpen(index: number): void;
}

export interface CoverflowSettings {
  rotate: number;
  stretch: number;
  depth: number;
  modifier: number;
  slideShadows: boolean;
}

/** Clicks on these belong to their own controls, not to the card under them. */
const OWN_CONTROLS = '.project-card-menu-area, .swiper-pagination';

const COVERFLOW: CoverflowSettings = {
  rotate: 42,
  stretch: -12,
  depth: 180,
  modifier: 1,
  slideShadows: false,
};

export function ProjectCarousel({
  slides,
  label,
  busy,
  initialSlide = 0,
  coverflow = COVERFLOW,
  opensFromSide,
  onOpen,
}: ProjectCarouselProps) {
  const swiperRef = useRef<SwiperInstance | null>(null);

  const activate = (index: number) => {
    const swiper = swiperRef.current;
    if (!swiper) return;
    if (index === swiper.activeIndex) onOpen(index);
    else {
      swiper.slideTo(index);
      if (opensFromSide?.(index)) onOpen(index);
    }
  };

  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    const swiper = swiperRef.current;
    if (busy || !swiper) return;
    if ((event.target as Element).closest(OWN_CONTROLS)) return;
    const boxes = swiper.slides.map((slide) => slide.getBoundingClientRect());
    const index = pickCard(boxes, event.clientX, event.clientY);
    if (index !== null) activate(index);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const swiper = swiperRef.current;
    const card = event.target as HTMLElement;
    if (busy || !swiper || !card.classList.contains('project-card')) return;
    if (event.key !== 'Enter' && event.key !== ' ') return;
    const slide = card.closest('.swiper-slide');
    const index = slide ? swiper.slides.indexOf(slide as HTMLElement) : -1;
    if (index < 0) return;
    event.preventDefault();
    activate(index);
  };

  // Focusing a card off to the side would scroll the strip itself and shift
  // every card; the coverflow does its own moving.
  const onFocus = () => {
    const swiper = swiperRef.current;
    if (swiper && swiper.el.scrollLeft !== 0) swiper.el.scrollLeft = 0;
  };

  return (
    <div
      className="project-carousel"
      role="region"
      aria-label={label}
      onClick={onClick}
      onKeyDown={onKeyDown}
      onFocus={onFocus}
    >
      <Swiper
        modules={[EffectCoverflow, Pagination]}
        effect="coverflow"
        centeredSlides
        initialSlide={initialSlide}
        slidesPerView="auto"
        grabCursor
        coverflowEffect={coverflow}
        pagination={{ clickable: true }}
        onSwiper={(swiper) => {
          swiperRef.current = swiper;
        }}
      >
        {slides.map((slide) => (
          <SwiperSlide key={slide.key} className="project-slide">
            {slide.node}
          </SwiperSlide>
        ))}
      </Swiper>
    </div>
  );
}
